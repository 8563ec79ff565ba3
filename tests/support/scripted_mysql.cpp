// Scripted MySQL server bytes.
#include "tests/support/scripted_mysql.h"

namespace mysqltest {

namespace {

// Little-endian, low byte first: 0x81BF becomes the bytes BF 81.
std::string Int16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

// Little-endian four bytes; callers take substr(0, 3) of it where the protocol wants a three-byte
// integer.
std::string Int32(uint32_t v) {
  return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                     char((v >> 24) & 0xFF)};
}

}  // namespace

// The header is the payload length as three little-endian bytes, then the sequence number. A
// 5-byte payload with seq 0 gets the header 05 00 00 00.
std::string Packet(uint8_t seq, const std::string& payload) {
  size_t n = payload.size();
  return std::string{char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(seq)} +
         payload;
}

// Length-encoded integer: one byte below 251, else a marker byte (FC, FD or FE) and 2, 3 or 8
// little-endian bytes. For example, 300 gives FC 2C 01.
std::string LengthCoded(uint64_t n) {
  if (n < 251) return std::string(1, char(n));
  if (n < 65536) return "\xFC" + Int16(uint16_t(n));
  // 1 << 24 is 16777216, the first value that no longer fits three bytes.
  if (n < (1u << 24)) return "\xFD" + Int32(uint32_t(n)).substr(0, 3);
  return "\xFE" + Int32(uint32_t(n)) + Int32(uint32_t(n >> 32));
}

std::string LengthCodedString(const std::string& s) { return LengthCoded(s.size()) + s; }

// The payload in order: protocol byte, version, connection id, first 8 scramble bytes, low
// capability half, a character-set byte, status, high capability half, the length of the scramble
// data, 10 reserved zeros, the last 12 scramble bytes and the method name.
std::string Greeting41(const std::string& scramble20, const std::string& version,
                       uint16_t capabilities, uint8_t protocol, const std::string& method) {
  std::string p(1, char(protocol));
  p += version + '\0';
  p += Int32(77);
  p += scramble20.substr(0, 8) + '\0';
  p += Int16(capabilities);
  p += char(8);
  p += Int16(2);
  p += Int16(0x81BF);  // capabilities, high half
  // 21 is 8 + 12 scramble bytes plus one terminating zero.
  p += char(21);
  p += std::string(10, '\0');
  p += scramble20.substr(8, 12) + '\0';
  p += method + '\0';
  return Packet(0, p);
}

// The same opening as the 4.1 greeting, but it stops after the status and 13 zeros, with no second
// scramble part and no method name.
std::string GreetingPre41(const std::string& scramble8, const std::string& version) {
  std::string p(1, char(10));
  p += version + '\0';
  p += Int32(5);
  p += scramble8 + '\0';
  // 0x200C & ~0x0200 is 0x000C, so the 4.1 protocol bit stays off.
  p += Int16(0x200C & ~0x0200);  // long flag, connect with db, transactions
  p += char(8);
  p += Int16(2);
  p += std::string(13, '\0');
  return Packet(0, p);
}

// Header 0x00, affected rows, last insert id 0, status 2 and warnings 0.
std::string Ok(uint8_t seq, uint64_t affected) {
  return Packet(
      seq, std::string(1, '\0') + LengthCoded(affected) + LengthCoded(0) + Int16(2) + Int16(0));
}

std::string Eof(uint8_t seq, uint16_t status) {
  return Packet(seq, "\xFE" + Int16(0) + Int16(status));
}

// `text` goes in as given, so a caller wanting an SQL state puts the '#' and the five characters
// at its start.
std::string Err(uint8_t seq, uint16_t code, const std::string& text) {
  return Packet(seq, "\xFF" + Int16(code) + text);
}

// Catalog "def", schema "db", table and original table "t", and the column's name as both name and
// original name.
std::string ColumnDef41(uint8_t seq, const TColumn& c) {
  std::string p = LengthCodedString("def") + LengthCodedString("db") + LengthCodedString("t") +
                  LengthCodedString("t") + LengthCodedString(c.Name) + LengthCodedString(c.Name);
  // Charset 2, length 4, type 1, flags 2, decimals 1 and filler 2 make 12 bytes. Wrapping them in
  // LengthCodedString therefore emits the 0x0C length byte the protocol puts before these fields.
  std::string fixed = Int16(c.Charset) + Int32(c.Length) + char(c.Type) + Int16(c.Flags) + char(0) +
                      std::string(2, '\0');
  return Packet(seq, p + LengthCodedString(fixed));
}

// In the old format each field is a length-prefixed string: table, name, a 3-byte length, a 1-byte
// type, and flags plus decimals.
std::string ColumnDefPre41(uint8_t seq, const TColumn& c) {
  std::string length = Int32(c.Length).substr(0, 3);
  return Packet(seq, LengthCodedString("t") + LengthCodedString(c.Name) +
                         LengthCodedString(length) +
                         LengthCodedString(std::string(1, char(c.Type))) +
                         LengthCodedString(Int16(c.Flags) + char(0)));
}

std::string Row(uint8_t seq, const std::vector<TValue>& values) {
  std::string p;
  // A NULL is the single byte FB, which a length-coded string never starts with, since lengths
  // below 251 are one byte.
  for (const TValue& v : values) p += v ? LengthCodedString(*v) : std::string("\xFB");
  return Packet(seq, p);
}

std::string ResultSet(const std::vector<TColumn>& columns,
                      const std::vector<std::vector<TValue>>& rows, bool protocol41) {
  // Starts at 1 because the client's query was packet 0. With two columns and one row the sequence
  // runs: header 1, definitions 2–3, EOF 4, row 5, EOF 6.
  uint8_t seq = 1;
  std::string out = Packet(seq++, LengthCoded(columns.size()));
  for (const TColumn& c : columns) {
    out += protocol41 ? ColumnDef41(seq++, c) : ColumnDefPre41(seq++, c);
  }
  out += Eof(seq++);
  for (const auto& row : rows) out += Row(seq++, row);
  out += Eof(seq++);
  return out;
}

std::vector<TSentPacket> SplitPackets(const std::string& bytes) {
  std::vector<TSentPacket> out;
  size_t pos = 0;
  // Stops once fewer than four bytes remain, so a trailing partial header is dropped. A partial
  // payload is kept, because substr clamps to the end.
  while (pos + 4 <= bytes.size()) {
    size_t n = uint8_t(bytes[pos]) | (uint8_t(bytes[pos + 1]) << 8) |
               (size_t(uint8_t(bytes[pos + 2])) << 16);
    out.push_back({uint8_t(bytes[pos + 3]), bytes.substr(pos + 4, n)});
    pos += 4 + n;
  }
  return out;
}

void ScriptLogin41(testsupport::TScript& script, const std::string& scramble20,
                   const std::string& method) {
  // The greeting is packet 0 and the client's login packet 1, so the OK carries seq 2.
  script.Send(Greeting41(scramble20, "5.5.5-10.11.0-x", 0xF7FE, 10, method))
      .ReadMySqlPacket()
      .Send(Ok(2));
  // The character-set statement is a new command numbered 0, so its OK is seq 1.
  script.ReadMySqlPacket().Send(Ok(1));
}

}  // namespace mysqltest
