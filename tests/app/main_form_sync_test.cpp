// The window's sync and its guard passwords file, against the private
// MariaDB and the stand-in platform. A migration made from the window, the
// source then changed: the plan from the picked log sends nothing and reads
// as the console's --sync --check; sending its changes (also when the sync
// breaks and Finish takes it up again) carries out exactly the requests of
// the console's --sync on a twin migration. A run with a guard passwords
// file gives each guard account a password of its own, kept in the file.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "app/main_form.h"
#include "tests/app/window_test_support.h"
#include "tests/support/mariadb_env.h"
#include "tests/support/sample_variants.h"

using namespace windowtest;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

const char kSyncedFrom[] = "ОБНОВЛЕНИЕ ПЛАТФОРМЫ ПО ЖУРНАЛУ: ";

// The console runner with `arguments`: its exit status and standard output lines.
struct TConsoleRun {
  int ExitStatus = -1;
  QStringList Lines;
};
TConsoleRun RunConsole(const QStringList& arguments) {
  QProcess console;
  console.start(HALVEX_CLI, arguments);
  TConsoleRun run;
  if (!console.waitForFinished(60000)) return run;
  run.ExitStatus = console.exitCode();
  run.Lines = QString::fromUtf8(console.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  return run;
}

// The one run log in `folder`.
QString LogIn(const QString& folder) {
  const QStringList logs = QDir(folder).entryList({"Log_*.log"}, QDir::Files);
  return logs.size() == 1 ? QDir(folder).absoluteFilePath(logs.first()) : QString();
}

}  // namespace

class TMainFormSyncTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    FDbPort = testsupport::MariaDbEnv().Port;
    FDb = "velmora_window_sync_" + std::to_string(::getpid());
  }
  void init() { FLogsBefore = LogFiles(); }
  void cleanup() { RemoveNewLogFiles(FLogsBefore); }

  // The window migrates the sample and the console a twin of it on another
  // platform; then the source changes. The window's plan sends nothing and
  // offers the sending; the sending carries out on its platform what the
  // console's --sync carries out on the twin. A sync broken at its second
  // request is finished by Finish, syncing again from its own log.
  void syncFromTheWindow_data() {
    QTest::addColumn<bool>("broken");
    QTest::newRow("sent at once") << false;
    QTest::newRow("broken, then finished") << true;
  }
  void syncFromTheWindow() {
    QFETCH(bool, broken);
    testsupport::LoadSampleVariant(FDb, "");
    QTemporaryDir maps, console_logs;
    std::filesystem::copy(std::string(HALVEX_FIXTURES) + "/maps",
                          maps.filePath("maps").toStdString(),
                          std::filesystem::copy_options::recursive);
    TStandin window_target, console_target;
    QVERIFY(window_target.IsServing() && console_target.IsServing());
    TMainForm form;
    QVERIFY(ShowAimedAt(form, QString::number(FDbPort), window_target.Url()));
    TypeInto(Control<QLineEdit>(form, "lemsbase"), QString::fromStdString(FDb));
    Control<QLineEdit>(form, "leMapsFolder")->setText(maps.path());
    QVERIFY(!RunToEnd(form, "StartButton").isEmpty());
    const QString first_log = NewLogFiles(FLogsBefore).value(0);
    const auto console_args = [&](const QTemporaryDir& logs) {
      return QStringList{"--db-port",     QString::number(FDbPort),
                         "--db-name",     QString::fromStdString(FDb),
                         "--url",         console_target.Url(),
                         "--maps-folder", maps.path(),
                         "--log-dir",     logs.path()};
    };
    QCOMPARE(RunConsole(console_args(console_logs)).ExitStatus, 0);
    const QString console_first_log = LogIn(console_logs.path());
    const qsizetype migrated = window_target.Accepted().size();
    QCOMPARE(console_target.Accepted().size(), migrated);

    testsupport::LoadSampleVariant(FDb, testsupport::kSyncChanges);
    QFile map(maps.filePath("maps/obj255.png"));
    QVERIFY(map.open(QIODevice::WriteOnly | QIODevice::Truncate) && map.write("a redrawn map") > 0);
    map.close();

    // The plan: its lines as the console's plan, nothing sent, not even the search.
    QString chooser_folder;
    form.SetLogChooser([&](QWidget*, const QString& folder) {
      chooser_folder = folder;
      return first_log;
    });
    const int requests = window_target.Requests();
    const QStringList plan = RunToEnd(form, "SyncPlanButton");
    QCOMPARE(chooser_folder, QFileInfo(first_log).absolutePath());
    QCOMPARE(window_target.Requests(), requests);
    QCOMPARE(plan.value(0), U(kSyncedFrom) + first_log);
    QVERIFY(plan.contains(U("ПЛАН ОБНОВЛЕНИЯ ПЛАТФОРМЫ (НИЧЕГО НЕ ОТПРАВЛЕНО)")));
    QVERIFY(plan.contains(U("Список новых объектов: 4/4")));
    QTemporaryDir plan_logs;
    const TConsoleRun console_plan =
        RunConsole(console_args(plan_logs) << "--sync" << console_first_log << "--check");
    QCOMPARE(console_plan.ExitStatus, 0);
    QCOMPARE(plan.mid(1), console_plan.Lines.mid(1));
    QCOMPARE(QString::fromStdString(form.SyncLog()), first_log);
    QVERIFY(Control<QPushButton>(form, "SyncButton")->isEnabled());
    QVERIFY(!Control<QPushButton>(form, "FinishButton")->isEnabled());

    // The sending, from the log the plan was made from.
    if (broken) window_target.Fail({"--fail-at", "2"});
    const QStringList sync = RunToEnd(form, "SyncButton");
    QCOMPARE(sync.value(0), U(kSyncedFrom) + first_log);
    QVERIFY(form.SyncLog().empty());
    QVERIFY(!Control<QPushButton>(form, "SyncButton")->isEnabled());
    if (broken) {
      QCOMPARE(window_target.Accepted().size(), migrated);
      const QString sync_log = NewLogFiles(FLogsBefore).last();
      QCOMPARE(QString::fromStdString(form.FinishLog()), sync_log);
      QVERIFY(Control<QPushButton>(form, "FinishButton")->toolTip().contains(sync_log));
      window_target.Fail({"--clear"});
      const QStringList finished = RunToEnd(form, "FinishButton");
      QCOMPARE(finished.value(0), U(kSyncedFrom) + sync_log);
    }
    QVERIFY(form.FinishLog().empty());

    QTemporaryDir sync_logs;
    const TConsoleRun console_sync =
        RunConsole(console_args(sync_logs) << "--sync" << console_first_log);
    QCOMPARE(console_sync.ExitStatus, 0);
    if (!broken) QCOMPARE(sync.mid(1), console_sync.Lines.mid(1));
    const QStringList sent = window_target.Accepted().mid(migrated);
    QCOMPARE(sent.size(), 5);
    QCOMPARE(sent, console_target.Accepted().mid(migrated));
  }

  // A file that is no run log, picked for a sync: refused in a message box
  // before anything runs.
  void refusedSync() {
    TStandin standin;
    QVERIFY(standin.IsServing());
    TMainForm form;
    QVERIFY(ShowAimedAt(form, QString::number(FDbPort), standin.Url()));
    QTemporaryDir folder;
    const QString notes = folder.filePath("notes.log");
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("shopping list\n") > 0);
    file.close();
    form.SetLogChooser([&](QWidget*, const QString&) { return notes; });
    const TMessageSeen seen = ClickAnsweringMessage(Control<QPushButton>(form, "SyncPlanButton"));
    QVERIFY2(seen.Text.startsWith("Cannot sync: ") && seen.Text.contains(notes),
             qPrintable(seen.Text));
    QVERIFY(IsIdle(form));
    QVERIFY(!Control<QPushButton>(form, "SyncButton")->isEnabled());
    QVERIFY(MemoLines(form).isEmpty());
    QCOMPARE(LogFiles(), FLogsBefore);
    QCOMPARE(standin.Requests(), 0);
  }

  // Start with a guard passwords file picked with "...": every guard account
  // gets a password of its own, on record in the file (owner only), and no
  // create carries the fixed one. A check leaves the file alone; a file
  // that cannot be used is told, naming it, and nothing runs.
  void guardPasswordsFile() {
    TStandin standin;
    QVERIFY(standin.IsServing());
    QTemporaryDir folder;
    const QString file = folder.filePath("guards.csv");
    TMainForm form;
    QVERIFY(ShowAimedAt(form, QString::number(FDbPort), standin.Url()));
    form.SetGuardPasswordsChooser([&](QWidget*, const QString&) { return file; });
    QTest::mouseClick(Control<QPushButton>(form, "GuardPasswordsButton"), Qt::LeftButton);
    QCOMPARE(Control<QLineEdit>(form, "leGuardPasswords")->text(), file);

    QVERIFY(!RunToEnd(form, "CheckButton").isEmpty());
    QVERIFY(!QFileInfo::exists(file));

    QVERIFY(!RunToEnd(form, "StartButton").isEmpty());
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, 0600u);
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QStringList rows = QString::fromUtf8(kept.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.value(0), QString("login,password"));
    rows.removeFirst();
    const QString journal = standin.Accepted().join('\n');
    QCOMPARE(static_cast<int>(journal.count("/restapi/guards/create-guard/")), rows.size());
    QVERIFY(!rows.isEmpty());
    for (const QString& row : rows) {
      const QString login = row.section(',', 0, 0), password = row.section(',', 1);
      QVERIFY2(password.size() >= 16, qPrintable(row));
      QVERIFY2(journal.contains("\"login\":\"" + login + "\", \"password\":\"" + password + "\""),
               qPrintable(login));
    }
    QVERIFY(!journal.contains("h8r2k5w9m3q"));

    // A folder is no passwords file: Start is refused before anything runs.
    const QStringList logs_before = LogFiles();
    const int requests = standin.Requests();
    Control<QLineEdit>(form, "leGuardPasswords")->setText(folder.path());
    const TMessageSeen seen = ClickAnsweringMessage(Control<QPushButton>(form, "StartButton"));
    QCOMPARE(seen.Text, "The guard passwords file cannot be used: " + folder.path() +
                            ": cannot be read (Is a directory)");
    QVERIFY(form.ExportThread() == nullptr);
    QCOMPARE(LogFiles(), logs_before);
    QCOMPARE(standin.Requests(), requests);
  }

 private:
  int FDbPort = 0;
  std::string FDb;
  QStringList FLogsBefore;
};

QTEST_MAIN(TMainFormSyncTest)
#include "main_form_sync_test.moc"
