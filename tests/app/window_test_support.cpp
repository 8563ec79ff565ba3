// Window test helpers: controls, message boxes, the stand-in process, log files.
#include "tests/app/window_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QThread>
#include <QTimer>

#include "platform/text_codec.h"

namespace windowtest {

// Clearing first leaves exactly `ascii` in the field, and because the text arrives as key events
// it passes through the field's own key handling and edit signals, as a user's typing would, which
// setText would bypass.
void TypeInto(QLineEdit* edit, const QString& ascii) {
  edit->clear();
  QTest::keyClicks(edit, ascii);
}

// If the click opens a modal box with its own event loop, mouseClick returns only after that box
// closes; the 10 ms timer keeps firing inside that loop, and its handler is what closes the box.
TMessageSeen ClickAnsweringMessage(QWidget* button) {
  TMessageSeen seen;
  QTimer watcher;
  watcher.setInterval(10);
  QObject::connect(&watcher, &QTimer::timeout, [&seen] {
    // A tick with no modal widget, or with a modal widget that is not a QMessageBox, does nothing
    // and the next tick tries again.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen.Caption = box->windowTitle();
    seen.Text = box->text();
    // One text and an "OK" button, nothing else.
    if (box->buttons().size() == 1 && box->button(QMessageBox::Ok) != nullptr) {
      // Clicking the button ends the box as a user's OK would.
      box->button(QMessageBox::Ok)->click();
    } else {
      // Any other button set is rejected rather than left open, and the prefix makes a test's
      // comparison of Text fail visibly instead of hanging the click.
      seen.Text = "unexpected buttons: " + seen.Text;
      box->reject();
    }
  });
  watcher.start();
  QTest::mouseClick(button, Qt::LeftButton);
  // When no box appeared, `seen` keeps its empty caption and text.
  watcher.stop();
  return seen;
}

// Both buttons must exist under these object names, because Control returns the findChild result
// unchecked; the run check makes this stricter than the inverse of LooksRunning.
bool IsIdle(const TMainForm& form) {
  return Control<QPushButton>(form, "StartButton")->isEnabled() &&
         Control<QPushButton>(form, "BreakButton")->isHidden() && form.ExportThread() == nullptr;
}

// The run object is not consulted, so a form that shows the running controls without a run also
// matches.
bool LooksRunning(const TMainForm& form) {
  return !Control<QPushButton>(form, "StartButton")->isEnabled() &&
         !Control<QPushButton>(form, "BreakButton")->isHidden();
}

// An empty QTextDocument still holds one empty block, so without the isEmpty check an empty memo
// would yield one empty line instead of an empty list.
QStringList MemoLines(const TMainForm& form) {
  const QTextDocument* document = Control<QPlainTextEdit>(form, "LogMemo")->document();
  QStringList lines;
  if (document->isEmpty()) return lines;
  // One element per text block, so a line the view shows wrapped is still one element.
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    lines << block.text();
  }
  return lines;
}

TStandin::TStandin(const QStringList& fault_options) {
  const QString state = FDir.filePath("state.json");
  const QString port_file = FDir.filePath("port");
  QStringList arguments{HALVEX_STANDIN, "serve",   "--state", state, "--port", "0",
                        "--port-file",  port_file, "--reset"};
  arguments << fault_options;
  FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  FProcess.start("python3", arguments);
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 15000 && FProcess.state() != QProcess::NotRunning) {
    QFile file(port_file);
    if (file.open(QIODevice::ReadOnly)) {
      // A file that exists but is still empty or half written gives 0 here, so the loop keeps
      // waiting; trimmed drops a trailing newline.
      const int port = file.readAll().trimmed().toInt();
      if (port > 0) {
        FPort = port;
        return;
      }
    }
    QThread::msleep(20);
  }
}

// SIGTERM first with up to 5 s for a clean exit, then SIGKILL with 2 s more.
TStandin::~TStandin() {
  FProcess.terminate();
  if (!FProcess.waitForFinished(5000)) {
    FProcess.kill();
    FProcess.waitForFinished(2000);
  }
}

// Before the port is known this yields port 0.
QString TStandin::Url() const { return QString("http://127.0.0.1:%1").arg(FPort); }

// A separate blocking command works on the same state file while the server runs; its exit status
// is not checked.
void TStandin::Reset() {
  QProcess::execute("python3", {HALVEX_STANDIN, "reset", "--state", FDir.filePath("state.json")});
}

namespace {

// The standard output of the stand-in's control command `arguments` on `state`.
QByteArray StandinOutput(const QString& state, const QStringList& arguments) {
  // If the 10 s wait runs out, whatever output has arrived by then is returned.
  QProcess control;
  control.start("python3", QStringList{HALVEX_STANDIN} + arguments + QStringList{"--state", state});
  control.waitForFinished(10000);
  return control.readAllStandardOutput();
}

}  // namespace

// Counts newline characters, so "a\nb\n" gives 2 and a last line without a newline is not counted.
int TStandin::Requests() const {
  return static_cast<int>(
      StandinOutput(FDir.filePath("state.json"), {"journal", "--format", "lines"}).count('\n'));
}

// SkipEmptyParts drops the empty piece after the final newline: "x\ny\n" gives two elements.
QStringList TStandin::Accepted() const {
  return QString::fromUtf8(
             StandinOutput(FDir.filePath("state.json"), {"journal", "--format", "accepted"}))
      .split('\n', Qt::SkipEmptyParts);
}

// Only the effect on the state file matters, so the output is discarded.
void TStandin::Fail(const QStringList& fault_options) const {
  StandinOutput(FDir.filePath("state.json"), QStringList{"fail"} + fault_options);
}

// The fields are typed into only after the window is exposed; if exposure fails, false is returned
// before either field is touched.
bool ShowAimedAt(TMainForm& form, const QString& port, const QString& url) {
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return false;
  TypeInto(Control<QLineEdit>(form, "lemsport"), port);
  TypeInto(Control<QLineEdit>(form, "legrurl"), url);
  return true;
}

// Binding to port 0 on loopback lets the kernel choose a free port, and getsockname reads it back;
// because the socket never listens and is closed, connecting there is refused unless something
// else takes the port. If the socket, bind or getsockname fails, the result is 0.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// Sorted by name and returned as absolute paths, so lists from separate calls can be compared by
// string.
QStringList LogFiles() {
  const QDir folder(QCoreApplication::applicationDirPath());
  QStringList files;
  for (const QString& name : folder.entryList({"Log_*.log"}, QDir::Files, QDir::Name)) {
    files << folder.absoluteFilePath(name);
  }
  return files;
}

QStringList LogLines(const QString& path, bool* well_formed) {
  *well_formed = false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray content = file.readAll();
  const qsizetype header_end = content.indexOf("\r\n");
  // The file needs a header ending in CR LF, at least two bytes after it, and a final CR LF; for
  // example "H\r\n\r\n" (header_end 1, size 5) is the shortest file that passes.
  if (header_end < 0 || content.size() < header_end + 4 || !content.endsWith("\r\n")) return {};
  // Dropping the header and the final CR LF keeps the split below from producing a trailing empty
  // element.
  const std::string body = content.mid(header_end + 2).chopped(2).toStdString();
  // The unescaped dots between the time fields match any character, so ':' separators fit as well.
  static const QRegularExpression stamp(R"(^\d\d\.\d\d\.\d{4}  \d\d.\d\d.\d\d.\d{3} )");
  static const QRegularExpression line_break("\r\n|\r|\n");
  QStringList lines;
  // An entry ends in CR LF; a report line may hold line breaks of its own,
  // after which the text goes on without a stamp.
  for (const QString& physical :
       QString::fromStdU16String(platform::Cp1251ToUtf16(body)).split("\r\n")) {
    const QRegularExpressionMatch match = stamp.match(physical);
    // Only the first physical line must carry a stamp; a later unstamped one continues the
    // previous entry and is taken whole.
    if (lines.isEmpty() && !match.hasMatch()) return {};
    // Each line break inside an entry's text yields an element of its own, so "a\rb" becomes "a"
    // and "b".
    lines << physical.mid(match.hasMatch() ? match.capturedLength() : 0).split(line_break);
  }
  *well_formed = true;
  return lines;
}

QStringList NewLogFiles(const QStringList& before) {
  QStringList created = LogFiles();
  // removeAll also drops duplicates of an old path.
  for (const QString& old : before) created.removeAll(old);
  return created;
}

QStringList RunToEnd(TMainForm& form, const char* button) {
  // Both snapshots are taken before the click, so only this run's log file and memo lines are
  // compared.
  const QStringList logs_before = LogFiles();
  const qsizetype shown_before = MemoLines(form).size();
  QTest::mouseClick(Control<QPushButton>(form, button), Qt::LeftButton);
  // A click that starts no run fails at once instead of waiting out the 60 s.
  if (form.ExportThread() == nullptr) {
    qWarning("no run was started");
    return {};
  }
  if (!QTest::qWaitFor(
          [&] { return form.ExportThread() == nullptr || form.ExportThread()->Finished(); },
          60000)) {
    qWarning("the run did not end");
    return {};
  }
  // The poll performs the stop at most one interval after the run's end.
  if (!QTest::qWaitFor([&] { return IsIdle(form); }, 2500)) {
    qWarning("the window did not return to Idle");
    return {};
  }
  // A progress bar not back at 0 also yields an empty result, but without a warning.
  if (Control<QProgressBar>(form, "ProgressBar")->value() != 0) return {};
  const QStringList created = NewLogFiles(logs_before);
  if (created.size() != 1) {
    qWarning("not one new log file");
    return {};
  }
  bool well_formed = false;
  const QStringList entries = LogLines(created.first(), &well_formed);
  // The log file is new, so all of its entries belong to this run and must equal the memo lines
  // added since the click.
  const QStringList added = MemoLines(form).mid(shown_before);
  if (!well_formed || entries != added) {
    qWarning("the view and the log file differ");
    return {};
  }
  return added;
}

void RemoveNewLogFiles(const QStringList& before) {
  for (const QString& path : LogFiles()) {
    if (before.contains(path)) continue;
    QFile::remove(path);
    // chopped(4) drops ".log", so Log_a.log leads to removing Log_a.state and Log_a.state-wal,
    // -shm and -journal; files that do not exist are skipped silently.
    const QString state = path.chopped(4) + ".state";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(state + suffix);
  }
}

}  // namespace windowtest
