// Runs of halvex-export-cli with --keep-alive against the stand-in over
// http and https: the platform receives the same requests in the same order
// per object and the report reads as without the option (but for the
// status lines the platform writes), on far fewer connections, each new
// https connection resuming the TLS session; a platform that closes kept
// connections costs nothing; a connection that dies while a create is on
// its way leaves the object uncertain, sent once, for the resume.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/cli/cli_harness.h"

namespace {

using namespace clitest;  // the harness is what these tests speak

// How a platform is reached: the stand-in's options and the run's URL.
struct TTransport {
  const char* Name;
  bool Secure;
};
const TTransport kTransports[] = {{"http", false}, {"https", true}};

std::vector<std::string> ServeOver(const TTransport& transport,
                                   const std::vector<std::string>& more = {}) {
  std::vector<std::string> args =
      transport.Secure ? Pki().Serve("good") : std::vector<std::string>{};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<std::string> ArgsOver(const TTransport& transport, const TStandIn& target,
                                  const std::string& logs, const std::vector<std::string>& more) {
  std::vector<std::string> args = RunArgs(target, logs);
  if (transport.Secure) {
    args = With(args, {"--url", "https://127.0.0.1:" + std::to_string(target.Port()), "--ca-file",
                       Pki().Path("ca.pem")});
  }
  return With(args, more);
}

// The report lines with the platform's status lines in HTTP/1.0, as the
// stand-in writes them on connections that carry one request.
std::string AsWithOneRequestPerConnection(std::string text) {
  const std::string kept = "RESPONSE TEXT: HTTP/1.1 ";
  for (size_t at = text.find(kept); at != std::string::npos; at = text.find(kept, at)) {
    text.replace(at + kept.size() - 4, 3, "1.0");
    at += kept.size();
  }
  return text;
}

std::vector<std::string> AsWithOneRequestPerConnection(std::vector<std::string> lines) {
  for (std::string& line : lines) line = AsWithOneRequestPerConnection(line);
  return lines;
}

size_t Distinct(const std::vector<int>& numbers) {
  return std::set<int>(numbers.begin(), numbers.end()).size();
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace

TEST(CliKeepAlive, TheSampleOnKeptConnectionsReadsAsOnAConnectionPerRequest) {
  for (const TTransport& transport : kTransports) {
    for (const char* parallel : {"1", "4"}) {
      SCOPED_TRACE(std::string(transport.Name) + " --parallel " + parallel);
      TStandIn plain_target(ServeOver(transport, {"--stable-ids"}));
      TStandIn kept_target(ServeOver(transport, {"--stable-ids"}));
      TScratchDir plain_logs, kept_logs;
      const auto plain =
          RunCli(ArgsOver(transport, plain_target, plain_logs.Path(), {"--parallel", parallel}));
      const auto kept = RunCli(ArgsOver(transport, kept_target, kept_logs.Path(),
                                        {"--parallel", parallel, "--keep-alive"}));
      ASSERT_EQ(plain.ExitStatus, 0) << plain.Stderr;
      ASSERT_EQ(kept.ExitStatus, 0) << kept.Stderr;
      EXPECT_EQ(AsWithOneRequestPerConnection(kept.Stdout), plain.Stdout);
      EXPECT_EQ(AsWithOneRequestPerConnection(ReadLogFile(kept_logs.Path()).Entries),
                ReadLogFile(plain_logs.Path()).Entries);
      // One at a time the requests come in the same order; side by side
      // each object's requests keep theirs (one session per object).
      if (std::string(parallel) == "1") {
        EXPECT_EQ(kept_target.Journal(), plain_target.Journal());
      } else {
        EXPECT_EQ(Sorted(kept_target.Journal()), Sorted(plain_target.Journal()));
      }
      const std::vector<int> plain_connections = plain_target.RequestConnections();
      const std::vector<int> kept_connections = kept_target.RequestConnections();
      EXPECT_EQ(Distinct(plain_connections), plain_connections.size());
      EXPECT_GT(plain_connections.size(), 30u);
      // The run's own session and one per slot.
      EXPECT_LE(Distinct(kept_connections), 1u + std::stoul(parallel));
      if (transport.Secure) {
        // Every https connection after the first resumes a session.
        for (const TStandIn* target : {&plain_target, &kept_target}) {
          std::vector<bool> resumed = target->ConnectionsResumed();
          ASSERT_FALSE(resumed.empty());
          EXPECT_FALSE(resumed.front());
          EXPECT_EQ(std::count(resumed.begin(), resumed.end(), true),
                    static_cast<long>(resumed.size()) - 1);
        }
      }
    }
  }
}

TEST(CliKeepAlive, KeptConnectionsThePlatformClosesAreReplacedWithoutALostRequest) {
  // Closes after every card answer without a word, and after every third
  // answer on a connection saying so.
  const std::vector<std::string> closing = {
      "--keep-alive-max", "3", "--fault",
      R"({"kind": "quiet-close", "path": "restapi/objects/obj-card-save/"})"};
  for (const TTransport& transport : kTransports) {
    SCOPED_TRACE(transport.Name);
    TStandIn target(ServeOver(transport, closing));
    TScratchDir logs;
    const auto result = RunCli(ArgsOver(transport, target, logs.Path(), {"--keep-alive"}));
    ASSERT_EQ(result.ExitStatus, 0) << result.Stderr;
    EXPECT_EQ(SummaryOf(EntriesAlsoPrinted(result, logs.Path())),
              Summary(12, 12, "", kSampleWarnings));
    EXPECT_EQ(target.Journal().size(), target.RequestConnections().size());
    const std::string expected = ReadFile(std::string(HALVEX_CLI_TESTS) + "/sample_requests.txt");
    std::string journal;
    for (const std::string& line : target.Journal()) journal += line + "\n";
    EXPECT_EQ(journal, expected);
  }
}

TEST(CliKeepAlive, AConnectionThatDiesWhileACreateIsOnItsWayLeavesItUncertainAndSentOnce) {
  // The third create is carried out and its connection dies: before the
  // answer, or in the middle of it.
  const std::string deaths[] = {
      R"({"kind": "drop", "path": "restapi/objects/create-standalone/", "at": 3})",
      R"({"kind": "drop", "path": "restapi/objects/create-standalone/", "at": 3, "bytes": 30})"};
  for (const TTransport& transport : kTransports) {
    for (const std::string& death : deaths) {
      SCOPED_TRACE(std::string(transport.Name) + " " + death);
      TStandIn target(ServeOver(transport, {"--fault", death}));
      TScratchDir first_logs, second_logs;
      const auto broken = RunCli(ArgsOver(transport, target, first_logs.Path(), {"--keep-alive"}));
      EXPECT_EQ(broken.ExitStatus, 1);
      EXPECT_EQ(SummaryOf(ReadLogFile(first_logs.Path()).Entries), Summary(12, 2, "3/3", {}));
      EXPECT_EQ(BodiesTo(target.Accepted(), "restapi/objects/create-standalone/").size(), 3u);
      target.Fail({"--clear"});

      const auto resumed =
          RunCli(ArgsOver(transport, target, second_logs.Path(),
                          {"--keep-alive", "--resume", LogFileIn(first_logs.Path())}));
      EXPECT_EQ(resumed.ExitStatus, 1);
      const auto entries = ReadLogFile(second_logs.Path()).Entries;
      EXPECT_EQ(std::count(entries.begin(), entries.end(),
                           "НЕТ ОТВЕТА НА СОЗДАНИЕ ОБЪЕКТА, ПОВТОРНО НЕ ОТПРАВЛЯЕТСЯ: (3/3)"),
                1);
      EXPECT_EQ(SummaryOf(entries), Summary(12, 11, "3/3", kSampleWarnings));
      // Every create went out once: the uncertain one was not sent again.
      EXPECT_EQ(BodiesTo(target.Accepted(), "restapi/objects/create-standalone/").size(), 12u);
    }
  }
}
