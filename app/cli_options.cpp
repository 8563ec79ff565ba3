// ParseCliOptions and the --help text of halvex-export-cli.
#include "app/cli_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <utility>

#include "export/operator_settings.h"
#include "export/run_settings.h"
#include "log/log_location.h"
#include "mysql/auth_crypto.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text_codec.h"
#include "platform/tls_trust.h"
#include "source/object_filter.h"

namespace {

// Every option: one with a value is given as "--name VALUE" or
// "--name=VALUE", a flag alone.
struct TOptionName {
  // The option's full spelling, "--" included; FindOption compares it whole, so an argument
  // matches only when typed exactly this way.
  const char* Name;
  // False marks a flag: ParseCliOptions records it with an empty value and refuses "--check=1",
  // since the name before "=" must take a value.
  bool TakesValue;
};
// An entry here only lets the name through ParseCliOptions; its value is used only where
// ParseCliOptions looks it up in `given`, and --help shows it only if the text in CliUsage does.
const TOptionName kOptionNames[] = {{"--db-host", true},
                                    {"--db-port", true},
                                    {"--db-name", true},
                                    {"--db-user", true},
                                    {"--db-password", true},
                                    {"--db-password-file", true},
                                    {"--url", true},
                                    {"--user", true},
                                    {"--password", true},
                                    {"--password-file", true},
                                    {"--prefix", true},
                                    {"--geocoder", true},
                                    {"--objects", true},
                                    {"--log-dir", true},
                                    {"--read-timeout", true},
                                    {"--ca-file", true},
                                    {"--parallel", true},
                                    {"--resume", true},
                                    {"--mapping", true},
                                    {"--check", false},
                                    {"--resend-uncertain", false},
                                    {"--db-ssl-mode", true},
                                    {"--db-ca-file", true},
                                    {"--db-server-public-key", true},
                                    {"--guard-passwords", true},
                                    {"--status", true},
                                    {"--maps-folder", true},
                                    {"--sync", true},
                                    {"--keep-alive", false}};

// The option called `name`, or null.
const TOptionName* FindOption(const std::string& name) {
  // A linear, case-sensitive search over the 29 entries: "--DB-HOST" or "--db-host=x" finds
  // nothing and yields null.
  for (const TOptionName& known : kOptionNames) {
    if (name == known.Name) return &known;
  }
  return nullptr;
}

// `utf8`, the value of `name`, as Windows-1251; malformed UTF-8 is refused
// rather than lost.
std::string Cp1251Value(const std::string& name, const std::string& utf8) {
  // An empty value stays empty and passes the check below.
  std::string text = platform::Utf8ToCp1251(utf8);
  // An empty result from a non-empty input is taken as a failed conversion, and the error names
  // the option or variable in `name`.
  if (text.empty() && !utf8.empty()) throw ECliOptionError(name + ": the value is not UTF-8 text");
  return text;
}

// The value given for `name`, converted to Windows-1251; `fallback` is used only when the option
// is absent, and it is returned unconverted.
std::string Text(const std::map<std::string, std::string>& given, const std::string& name,
                 const std::string& fallback) {
  auto it = given.find(name);
  // Presence decides: "--prefix=" gives an empty text for CheckedSettings to judge, not the
  // default.
  return it == given.end() ? fallback : Cp1251Value(name, it->second);
}

// The first line of a file, its line end dropped.
std::string FirstLine(const std::string& option, const std::string& path) {
#ifdef _WIN32
  // The name is UTF-8, as the command line gave it; the file is opened by
  // its UTF-16 name.
  std::ifstream file(std::filesystem::path(std::u8string(path.begin(), path.end())),
                     std::ios::binary);
#else
  // Elsewhere the UTF-8 bytes are the file name as they stand.
  std::ifstream file(path, std::ios::binary);
#endif
  std::string line;
  // An unopened file, a stream error, or a getline that extracted nothing before end of file is
  // refused. An empty file only sets eof, so it yields an empty line and so an empty password.
  if (!file || (!std::getline(file, line) && !file.eof()) || file.bad()) {
    // errno is saved before the message is built, since the string operations below may change it.
    const int err = errno;
    throw ECliOptionError(option + " " + path + ": cannot be read (" + std::strerror(err) + ")");
  }
  // getline keeps the "\r" of a CRLF line end; "secret\r\n" thus gives "secret". Only one trailing
  // "\r" is dropped.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// A password from its option, its file option, its variable or the default,
// in that order, as Windows-1251.
std::string Secret(const std::map<std::string, std::string>& given, const std::string& name,
                   const char* variable, const std::string& fallback) {
  // The option wins even when empty: "--password=" gives an empty password, and the file and the
  // variable are not looked at. The fallback passed to Text is never used here.
  if (given.count(name)) return Text(given, name, fallback);
  if (auto it = given.find(name + "-file"); it != given.end()) {
    // The file's first line must be UTF-8 as well; both errors name the file option, e.g.
    // "--password-file".
    return Cp1251Value(name + "-file", FirstLine(name + "-file", it->second));
  }
  // A variable that is set but empty gives an empty password, not the default; its value must be
  // UTF-8 too.
  if (const char* value = std::getenv(variable)) return Cp1251Value(variable, value);
  return fallback;
}

// The source's TLS mode, CA file and pinned key. A CA file without a mode
// asks for the chain check, as MySQL clients take it.
void ReadSourceProtection(const std::map<std::string, std::string>& given, TDBoptions& db) {
  // `mode` is kept for the CA file step below, which needs to know whether a mode was given at
  // all.
  const auto mode = given.find("--db-ssl-mode");
  if (mode != given.end()) {
    // A mode name that is not recognised is refused with the list of accepted names.
    const std::optional<TMySslMode> parsed = SslModeFromName(mode->second);
    if (!parsed) {
      throw ECliOptionError(
          "--db-ssl-mode: disabled, preferred, required, verify-ca or verify-identity");
    }
    db.SslMode = *parsed;
  }
  if (auto it = given.find("--db-ca-file"); it != given.end()) {
    if (it->second.empty()) throw ECliOptionError("--db-ca-file: the file name is empty");
    // Example: "--db-ca-file ca.pem" alone sets VerifyCa. "--db-ssl-mode required --db-ca-file
    // ca.pem" keeps Required and is refused just below.
    if (mode == given.end()) db.SslMode = TMySslMode::VerifyCa;
    if (db.SslMode != TMySslMode::VerifyCa && db.SslMode != TMySslMode::VerifyIdentity) {
      throw ECliOptionError("--db-ca-file: only with --db-ssl-mode verify-ca or verify-identity");
    }
    try {
      // The bundle is loaded only to prove it usable now. The loaded trust is dropped, and only
      // the file name goes into db.CaFile.
      platform::TTlsTrust(it->second).Load();
    } catch (const platform::ETlsTrustError& error) {
      throw ECliOptionError(std::string("--db-ca-file ") + error.what());
    }
    db.CaFile = it->second;
  }
  if (auto it = given.find("--db-server-public-key"); it != given.end()) {
    std::string pem;
    try {
      // The whole file is read; a read failure names the file and the reason.
      pem = platform::ReadWholeFile(it->second);
    } catch (const platform::EFileError& error) {
      throw ECliOptionError("--db-server-public-key " + it->second + ": " + error.what());
    }
    // The PEM is only checked to hold an RSA public key. db keeps the file name, not the key.
    if (!ReadRsaPublicKey(pem)) {
      throw ECliOptionError("--db-server-public-key " + it->second +
                            ": holds no RSA public key in PEM (BEGIN PUBLIC KEY)");
    }
    db.ServerPublicKeyFile = it->second;
  }
}

}  // namespace

// Arguments are first collected into `given` by name, then read option by option. Repeats keep the
// last value: "--db-host a --db-host b" gives b.
TCliOptions ParseCliOptions(const std::vector<std::string>& args) {
  TCliOptions options;
  options.Args = args;
  // Raw UTF-8 values by option name; a flag maps to an empty value.
  std::map<std::string, std::string> given;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Returns before any value is checked, but an invalid argument earlier on the line has already
    // thrown: "--bogus --help" fails, "--help --bogus" prints the usage.
    if (arg == "--help" || arg == "-h") {
      options.Help = true;
      return options;
    }
    if (arg == "--version") {
      options.Version = true;
      return options;
    }
    // Flags are matched before the "=" split, so a flag can only be given bare.
    if (const TOptionName* flag = FindOption(arg); flag && !flag->TakesValue) {
      // operator[] inserts an empty value; count() below then tells that the flag was present.
      given[arg];
      continue;
    }
    std::string name = arg, value;
    const size_t eq = arg.find('=');
    // Split at the first "=": "--password=a=b" gives the value "a=b". Only arguments starting with
    // "--" are split, and the value may be empty.
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (FindOption(arg)) {
      // A value-taking option as the last argument has no value.
      if (i + 1 >= args.size()) throw ECliOptionError(arg + ": a value is missing");
      value = args[++i];
    }
    // A bare word, "-x" or an unknown "--name=value" keeps a name that FindOption does not know
    // and is refused as unknown.
    const TOptionName* option = FindOption(name);
    if (!option || !option->TakesValue) {
      throw ECliOptionError("unknown option " + arg + " (see --help)");
    }
    given[name] = value;
  }
  // Flags are read by presence alone.
  options.CheckOnly = given.count("--check") > 0;
  options.ResendUncertain = given.count("--resend-uncertain") > 0;
  options.KeepAlive = given.count("--keep-alive") > 0;

  // The window's checks, in the window's order, with its messages.
  TSettingsFields fields;
  // Each text is converted from UTF-8 to Windows-1251 when given. CheckedSettings then parses the
  // port and prefix and checks the URL, geocoder and object list.
  fields.DbHost = Text(given, "--db-host", kDefaultDbHost);
  fields.DbPort = Text(given, "--db-port", kDefaultDbPort);
  fields.DbName = Text(given, "--db-name", kDefaultDbName);
  fields.DbUser = Text(given, "--db-user", kDefaultDbUser);
  fields.DbPassword = Secret(given, "--db-password", "HALVEX_DB_PASSWORD", kDefaultDbPassword);
  fields.Url = Text(given, "--url", kDefaultUrl);
  fields.ObjPrefix = Text(given, "--prefix", kDefaultObjPrefix);
  fields.Geocoder = Text(given, "--geocoder", kDefaultGeocoder);
  // An empty object list selects every object, as the usage says.
  fields.ObjectList = Text(given, "--objects", "");
  TRunSettings checked;
  try {
    checked = CheckedSettings(fields);
  } catch (const ESettingsError& error) {
    // Only the geocoder and URL messages get the option's name; other fields keep the window's own
    // message.
    if (error.Field == TSettingsField::Geocoder)
      throw ECliOptionError(std::string("--geocoder: ") + error.what());
    if (error.Field == TSettingsField::Url) throw ECliOptionError("--url: the URL is empty");
    throw ECliOptionError(error.what());
  }
  // Only Db, ObjPrefix, Scode and Url are taken from the checked record; the platform's user and
  // password are read below, outside CheckedSettings.
  options.Db = checked.Db;
  options.ObjPrefix = checked.ObjPrefix;
  options.Scode = checked.Scode;
  options.Url = checked.Url;
  // This must come after Db is copied from `checked`, or that copy would overwrite the TLS mode,
  // CA file and key file set here.
  ReadSourceProtection(given, options.Db);
  options.User = Text(given, "--user", kDefaultUser);
  options.Password = Secret(given, "--password", "MARIVON_PASSWORD", kDefaultPassword);
  // File and folder names are kept as given, without conversion, unlike the texts above.
  if (auto it = given.find("--log-dir"); it != given.end()) options.LogDir = it->second;
  if (auto it = given.find("--ca-file"); it != given.end()) {
    if (it->second.empty()) throw ECliOptionError("--ca-file: the file name is empty");
    options.CaFile = it->second;
  }
  // When the option is absent, ReadTimeout stays unset.
  if (given.count("--read-timeout")) {
    int32_t ms = 0;
    // Negative numbers and non-numbers are refused; 0 is kept and means no limit.
    if (!platform::TryTextToInt(Text(given, "--read-timeout", ""), ms) || ms < 0) {
      throw ECliOptionError("--read-timeout: a number of milliseconds, 0 for no limit");
    }
    options.ReadTimeout = ms;
  }
  if (given.count("--parallel")) {
    // TryTextToInt writes into Parallel directly; a refused value never escapes, because the throw
    // discards `options`. Example: "--parallel 0" is refused, "--parallel 1" is the default.
    if (!platform::TryTextToInt(Text(given, "--parallel", ""), options.Parallel) ||
        options.Parallel < 1 || options.Parallel > kMaxParallel) {
      throw ECliOptionError("--parallel: a number of objects from 1 to " +
                            platform::IntToStr(kMaxParallel));
    }
  }
  // A log name given empty ("--resume=") counts as absent in the conflict checks below.
  if (auto it = given.find("--resume"); it != given.end()) options.ResumeLog = it->second;
  if (auto it = given.find("--mapping"); it != given.end()) options.MappingFile = it->second;
  if (auto it = given.find("--status"); it != given.end()) options.StatusLog = it->second;
  if (auto it = given.find("--sync"); it != given.end()) options.SyncLog = it->second;
  if (auto it = given.find("--maps-folder"); it != given.end()) {
    if (it->second.empty()) throw ECliOptionError("--maps-folder: the folder name is empty");
    options.MapsFolder = it->second;
  }
  if (auto it = given.find("--guard-passwords"); it != given.end()) {
    if (it->second.empty()) throw ECliOptionError("--guard-passwords: the file name is empty");
    options.GuardPasswordsFile = it->second;
  }
  // The conflict checks come last, so an invalid value anywhere above is reported before a
  // conflict.
  if (options.CheckOnly && (!options.ResumeLog.empty() || !options.MappingFile.empty())) {
    throw ECliOptionError("--check sends nothing: it takes neither --resume nor --mapping");
  }
  // Example: "--sync a.log --resume b.log" is refused even though each log alone would be accepted
  // here.
  if (!options.SyncLog.empty() && !options.ResumeLog.empty()) {
    throw ECliOptionError("--sync and --resume do not go together: --sync finishes what it can");
  }
  // "--resend-uncertain" needs a migration to continue: given with neither log, even together with
  // --check, it is refused.
  if (options.ResendUncertain && options.ResumeLog.empty() && options.SyncLog.empty()) {
    throw ECliOptionError("--resend-uncertain: only with --resume or --sync");
  }
  // Reached only when every option given was known and accepted.
  return options;
}

namespace {

// What the usage says of the log's folder, the route maps and stopping:
// the system's own.
#ifdef _WIN32
constexpr char kStateFolderHelp[] = "                        %LOCALAPPDATA%\\halvex-export)\n";
// The last line is cut inside a parenthesis. CliUsage continues it with its "finish); ..." line
// right after the {route-maps} placeholder.
constexpr char kRouteMapsHelp[] =
    "Route-map files are opened as stored: D:\\maps\\a.png on drive D:,\n"
    "\\\\server\\maps\\a.png on that share, maps\\a.png below the current folder\n"
    "(or --maps-folder).\n"
    "Every run keeps the migration's state in Log_<start time>.state beside the\n"
    "log of its first run, written before each request: a resume never sends a\n"
    "create twice.\n"
    "Ctrl-C, Ctrl-Break or closing the console stops the run before its next\n"
    "object (objects on their way\n";
#else
// It ends the sentence that the --log-dir line of the usage opens with "(next to the program ...
// else".
constexpr char kStateFolderHelp[] =
    "                        $XDG_STATE_HOME/halvex-export, by default\n"
    "                        ~/.local/state/halvex-export)\n";
// This version, like the Windows one, ends open and is completed by the usage text that follows
// {route-maps}.
constexpr char kRouteMapsHelp[] =
    "Route-map files are looked up from the current folder (or --maps-folder): a\n"
    "stored D:\\maps\\a.png is read as ./D/maps/a.png, maps\\a.png as ./maps/a.png.\n"
    "Every run keeps the migration's state in Log_<start time>.state beside the\n"
    "log of its first run, written before each request: a resume never sends a\n"
    "create twice.\n"
    "Ctrl-C or SIGTERM stops the run before its next object (objects on their way\n";
#endif

}  // namespace

// The usage text with each {name} placeholder replaced, so the defaults and limits shown come from
// the same constants the options use.
std::string CliUsage() {
  // Each placeholder appears once in this text; the two platform-specific blocks are spliced in
  // mid-sentence.
  std::string text =
      "Usage: halvex-export-cli [options]\n"
      "Exports the guarded objects of a Halvex database to the Marivon platform,\n"
      "as the window's Start does, printing every report line.\n"
      "\n"
      "  --db-host HOST        Halvex MySQL server ({db-host})\n"
      "  --db-port N           its port ({db-port})\n"
      "  --db-name NAME        database ({db-name})\n"
      "  --db-user USER        account ({db-user})\n"
      "  --db-password TEXT    password ({db-password}); visible to every user in ps,\n"
      "                        prefer --db-password-file or HALVEX_DB_PASSWORD\n"
      "  --db-password-file FILE  the password is the file's first line\n"
      "  --db-ssl-mode MODE    TLS to the database: disabled; preferred (default:\n"
      "                        TLS when the server offers it, certificate not\n"
      "                        checked); required (no TLS, no run); verify-ca (the\n"
      "                        certificate chain checked); verify-identity (also the\n"
      "                        host name or address)\n"
      "  --db-ca-file FILE     PEM certificates the database's certificate is checked\n"
      "                        against (else the system's store); alone it means\n"
      "                        --db-ssl-mode verify-ca\n"
      "  --db-server-public-key FILE  the server's RSA public key (PEM) for the\n"
      "                        SHA-256 logins without TLS, instead of asking the server\n"
      "  --url URL             Marivon base URL, \"/\" is appended when missing\n"
      "                        ({url})\n"
      "  --user USER           Marivon account ({user})\n"
      "  --password TEXT       its password ({password}); visible to every user in ps,\n"
      "                        prefer --password-file or MARIVON_PASSWORD\n"
      "  --password-file FILE  the password is the file's first line\n"
      "  --ca-file FILE        PEM certificates trusted for an https URL besides\n"
      "                        the system's store (SSL_CERT_FILE, SSL_CERT_DIR)\n"
      "  --prefix N            prefix for objects without IMEI ({prefix})\n"
      "  --geocoder NAME       {geocoders} ({geocoder})\n"
      "  --objects LIST        object numbers and ranges, e.g. 5,10-20 (all)\n"
      "  --log-dir DIR         folder of the {log-file} file (next to\n"
      "                        the program in its build tree, else\n"
      "{state-folder}"
      "  --read-timeout MS     longest wait for the platform's answer, 0 for no limit\n"
      "                        ({read-timeout})\n"
      "  --parallel N          objects on their way to the platform at once, 1 to\n"
      "                        {max-parallel} (1); the report reads as with 1\n"
      "  --keep-alive          keep each connection to the platform open between\n"
      "                        requests (HTTP/1.1) instead of one per request;\n"
      "                        for a platform a network away, above all over https\n"
      "  --check               read and check every object and build its documents,\n"
      "                        contacting no platform; the summary is the one a run\n"
      "                        would write\n"
      "  --resume LOG          finish the migration that the run which wrote LOG began\n"
      "  --sync LOG            bring the platform up to date with the source, from\n"
      "                        the state of the migration whose newest log is LOG:\n"
      "                        new objects created, changed cards saved again, links\n"
      "                        to new teams added, changed route maps sent again;\n"
      "                        what the platform cannot change is named, not sent\n"
      "                        (with --check: the plan only, no request at all)\n"
      "  --resend-uncertain    with --resume or --sync: send again the objects whose\n"
      "                        create got no answer (they may then exist twice)\n"
      "  --mapping FILE        write id,ext_id,marivon_id,status per object (CSV)\n"
      "  --status LOG          print the state of the migration whose newest log is\n"
      "                        LOG (objects done, broken off, uncertain, never sent;\n"
      "                        guard accounts; its runs) and send nothing\n"
      "  --maps-folder DIR     look route-map files up from DIR (the current folder)\n"
      "  --guard-passwords FILE  give every guard account this run creates a random\n"
      "                        password of its own, kept in FILE (CSV login,password,\n"
      "                        mode 0600) before the account is created; a resumed\n"
      "                        run reuses them. Without it every guard account gets\n"
      "                        the same fixed password\n"
      "  --help                this text\n"
      "  --version             the program's version\n"
      "\n"
      "A password option wins over its file, a file over its variable\n"
      "(MARIVON_PASSWORD, HALVEX_DB_PASSWORD), a variable over the default.\n"
      "An https URL is checked against the trusted certificates; there is no\n"
      "way to skip the check. The log file is readable by its owner only.\n"
      "Database logins: mysql_native_password, mysql_old_password, client_ed25519\n"
      "(ed25519), caching_sha2_password, sha256_password, and mysql_clear_password\n"
      "over TLS only. Standard error says whether the database connection is\n"
      "encrypted and with which TLS version.\n"
      "\n"
      "{route-maps}"
      "finish); the summary is still written. A run that breaks or is stopped ends\n"
      "with the command that resumes it.\n"
      "Standard error names the log file at the start, and says so when the\n"
      "log file could not take every line.\n"
      "Exit status: 0 the run went through every object and wrote its summary (with\n"
      "--resume: every object is exported; with --sync: every object that can be\n"
      "brought up to date is; with --check: the objects could be read);\n"
      "1 it stopped early (objects group or guard step, Ctrl-C, lost connection,\n"
      "objects not readable, a resume refused), ended by an error, or its log file\n"
      "misses lines; 2 invalid options, a password, CA, key or guard passwords file\n"
      "that cannot be read,\n"
      "a log that cannot be resumed or a mapping file that cannot be written.\n";
  // The defaults and names shown are the ones the options use.
  const std::pair<const char*, std::string> values[] = {
      {"{state-folder}", kStateFolderHelp},
      {"{route-maps}", kRouteMapsHelp},
      {"{db-host}", kDefaultDbHost},
      {"{db-port}", kDefaultDbPort},
      {"{db-name}", kDefaultDbName},
      {"{db-user}", kDefaultDbUser},
      {"{db-password}", kDefaultDbPassword},
      {"{url}", kDefaultUrl},
      {"{user}", kDefaultUser},
      {"{password}", kDefaultPassword},
      {"{prefix}", kDefaultObjPrefix},
      {"{geocoders}", std::string(kGeocoderNames[0]) + " or " + kGeocoderNames[1]},
      {"{geocoder}", kDefaultGeocoder},
      {"{log-file}",
       std::string(runlog::kRunLogPrefix) + "<start time>" + runlog::kRunLogExtension},
      {"{read-timeout}", platform::IntToStr(kDefaultReadTimeoutMs)},
      {"{max-parallel}", platform::IntToStr(kMaxParallel)},
  };
  // Only the first occurrence of each placeholder is replaced, in table order. A placeholder
  // missing from the text makes find return npos, and replace then throws std::out_of_range.
  for (const auto& [name, value] : values) {
    const std::string_view placeholder = name;
    text.replace(text.find(placeholder), placeholder.size(), value);
  }
  return text;
}

// The program name and HALVEX_VERSION, joined by one space.
std::string CliVersion() { return std::string("halvex-export-cli ") + HALVEX_VERSION; }
