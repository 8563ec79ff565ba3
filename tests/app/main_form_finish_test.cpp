// The window's row beside Start, against the private MariaDB (the sample
// Halvex database) and the stand-in platform: the check that sends nothing,
// reading as the console's --check; a run broken by an error status and
// finished from the window, the platform then holding what an unbroken run
// leaves; resumes that do not fit, refused with a message before anything is
// sent; objects side by side; and the folder route maps are looked up from.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_form.h"
#include "tests/app/window_test_support.h"
#include "tests/support/mariadb_env.h"

using namespace windowtest;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

const char kCardFails[] =
    R"({"kind": "status", "path": "restapi/objects/obj-card-save/", "at": 5})";
const char kResumedFrom[] = "ПРОДОЛЖЕНИЕ ПЕРЕНОСА ПО ЖУРНАЛУ: ";
const char kExported[] = "Количество экспортированных объектов: ";
const char kFailedList[] = "Список не экспортированных объектов: ";
const char kMapMissing[] = "ПРЕДУПРЕЖДЕНИЕ: НЕ НАЙДЕН ФАЙЛ С КАРТОЙ ПРОЕЗДА ";

// The text after `label` on the first line that starts with it; "<none>" when none does.
QString ValueOf(const QStringList& lines, const char* label) {
  for (const QString& line : lines) {
    if (line.startsWith(U(label))) return line.mid(U(label).size());
  }
  return "<none>";
}

// The requests of an unbroken sample run that change the platform, in
// order, with the route maps found in tests/fixtures.
QStringList UnbrokenRequests() {
  QFile file(HALVEX_SAMPLE_REQUESTS);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  lines.removeIf(
      [](const QString& line) { return line.startsWith("POST /restapi/objs-groups/search/"); });
  return lines;
}

int CountStarting(const QStringList& lines, const QString& start) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const QString& l) { return l.startsWith(start); }));
}

}  // namespace

class TMainFormFinishTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { FDbPort = testsupport::MariaDbEnv().Port; }
  void init() { FLogsBefore = LogFiles(); }
  void cleanup() { RemoveNewLogFiles(FLogsBefore); }

  // The check reads, checks and builds every document: its lines are those
  // of the console's --check with the same settings, the platform hears
  // nothing, no migration state is kept and there is nothing to finish.
  void checkReadsAsTheConsolesCheck() {
    TStandin standin;
    QVERIFY(standin.IsServing());
    TMainForm form;
    QVERIFY(ShowAimedAt(form, QString::number(FDbPort), standin.Url()));
    Control<QLineEdit>(form, "leMapsFolder")->setText(HALVEX_FIXTURES);

    const QStringList lines = RunToEnd(form, "CheckButton");
    QVERIFY(!lines.isEmpty());
    QCOMPARE(standin.Requests(), 0);
    QCOMPARE(ValueOf(lines, kExported), QString("12"));
    QVERIFY(form.FinishLog().empty());
    QVERIFY(!Control<QPushButton>(form, "FinishButton")->isEnabled());
    const QString log = NewLogFiles(FLogsBefore).value(0);
    QVERIFY(!QFileInfo::exists(log.chopped(4) + ".state"));

    QTemporaryDir console_logs;
    QProcess console;
    console.start(HALVEX_CLI,
                  {"--check", "--db-port", QString::number(FDbPort), "--url", standin.Url(),
                   "--maps-folder", HALVEX_FIXTURES, "--log-dir", console_logs.path()});
    QVERIFY(console.waitForFinished(60000));
    QCOMPARE(console.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(console.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             lines);
  }

  // A card refused with an error status breaks the run after its objects
  // group and guards are made: Finish is offered with the run's log. With
  // the fault gone, Finish (or the same log picked in the dialog) completes
  // the migration in a log of its own, and the platform has carried out
  // exactly the requests of an unbroken run: every object once.
  void finishABrokenRun_data() {
    QTest::addColumn<bool>("picked");
    QTest::newRow("Finish after the break") << false;
    QTest::newRow("the log picked in the dialog") << true;
  }
  void finishABrokenRun() {
    QFETCH(bool, picked);
    TStandin standin({"--fault", kCardFails});
    QVERIFY(standin.IsServing());
    TMainForm form;
    QVERIFY(ShowAimedAt(form, QString::number(FDbPort), standin.Url()));
    Control<QLineEdit>(form, "leMapsFolder")->setText(HALVEX_FIXTURES);
    const QStringList broken = RunToEnd(form, "StartButton");
    QCOMPARE(ValueOf(broken, kExported), QString("4"));
    const QString first_log = NewLogFiles(FLogsBefore).value(0);
    QCOMPARE(QString::fromStdString(form.FinishLog()), first_log);
    QVERIFY(Control<QPushButton>(form, "FinishButton")->isEnabled());

    standin.Fail({"--clear"});
    QString chooser_folder;
    form.SetLogChooser([&](QWidget*, const QString& folder) {
      chooser_folder = folder;
      return first_log;
    });
    const qsizetype shown = MemoLines(form).size();
    const QStringList resumed = RunToEnd(form, picked ? "FinishLogButton" : "FinishButton");
    if (picked) QCOMPARE(chooser_folder, QFileInfo(first_log).absolutePath());
    QVERIFY(!resumed.isEmpty());
    QCOMPARE(MemoLines(form).mid(shown), resumed);
    QCOMPARE(resumed.first(), U(kResumedFrom) + first_log);
    QCOMPARE(ValueOf(resumed, kExported), QString("12"));
    QCOMPARE(ValueOf(resumed, kFailedList), QString());
    QCOMPARE(standin.Accepted(), UnbrokenRequests());
    // Finished: nothing left to finish.
    QVERIFY(form.FinishLog().empty());
    QVERIFY(!Control<QPushButton>(form, "FinishButton")->isEnabled());
  }

  // Resumes that do not fit are refused before any request: a message box
  // says why, no run starts, no log is written, and the broken run can
  // still be finished.
  void refusedFinish() {
    TStandin standin({"--fault", kCardFails});
    TStandin other;
    QVERIFY(standin.IsServing() && other.IsServing());
    TMainForm form;
    QVERIFY(ShowAimedAt(form, QString::number(FDbPort), standin.Url()));
    RunToEnd(form, "StartButton");
    const QString first_log = NewLogFiles(FLogsBefore).value(0);
    QVERIFY(!form.FinishLog().empty());
    const int requests = standin.Requests();

    QTemporaryDir elsewhere;
    const QString copied_log = elsewhere.filePath(QFileInfo(first_log).fileName());
    QVERIFY(QFile::copy(first_log, copied_log));
    const QString not_a_log = elsewhere.filePath("notes.log");
    QFile notes(not_a_log);
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("shopping list\n") > 0);
    notes.close();

    const struct {
      const char* Name;
      QString Url;     // the platform the window is aimed at
      QString Picked;  // the log picked in the dialog; empty: the Finish button
      QString Says;    // a part of the message after "Cannot resume: "
    } cases[] = {
        {"another platform", other.Url(), "", "the state of another migration"},
        {"a log whose state file is gone", standin.Url(), copied_log, copied_log},
        {"a file that is no run log", standin.Url(), not_a_log, not_a_log},
    };
    for (const auto& c : cases) {
      TypeInto(Control<QLineEdit>(form, "legrurl"), c.Url);
      form.SetLogChooser([&](QWidget*, const QString&) { return c.Picked; });
      const QStringList logs_before = LogFiles();
      const qsizetype shown = MemoLines(form).size();
      const TMessageSeen seen = ClickAnsweringMessage(
          Control<QPushButton>(form, c.Picked.isEmpty() ? "FinishButton" : "FinishLogButton"));
      QVERIFY2(seen.Text.startsWith("Cannot resume: ") && seen.Text.contains(c.Says),
               qPrintable(QString(c.Name) + ": " + seen.Text));
      QCOMPARE(seen.Caption, QString("Halvex-export"));
      QVERIFY2(IsIdle(form), c.Name);
      QCOMPARE(MemoLines(form).size(), shown);
      QCOMPARE(LogFiles(), logs_before);
    }
    QCOMPARE(other.Requests(), 0);
    QCOMPARE(standin.Requests(), requests);
    QCOMPARE(QString::fromStdString(form.FinishLog()), first_log);
    QVERIFY(Control<QPushButton>(form, "FinishButton")->isEnabled());
  }

  // Four objects side by side: the creates, answered late, are on their
  // way together (the first card follows several of them), and the report
  // reads line for line as one object at a time.
  void objectsSideBySide() {
    const QStringList platform = {"--stable-ids", "--delay-ms", "300", "--path",
                                  "restapi/objects/create-standalone/"};
    TStandin one_target(platform), side_target(platform);
    QVERIFY(one_target.IsServing() && side_target.IsServing());
    TMainForm form;
    QVERIFY(ShowAimedAt(form, QString::number(FDbPort), one_target.Url()));
    const QStringList one = RunToEnd(form, "StartButton");
    QVERIFY(!one.isEmpty());

    TypeInto(Control<QLineEdit>(form, "legrurl"), side_target.Url());
    Control<QSpinBox>(form, "seParallel")->setValue(4);
    // Log names carry the start time to the second.
    QTest::qWait(1100);
    QStringList side = RunToEnd(form, "StartButton");
    QCOMPARE(side, one);

    const auto creates_before_first_card = [](const TStandin& target) {
      QStringList journal = target.Accepted();
      const auto card = std::find_if(journal.begin(), journal.end(), [](const QString& l) {
        return l.startsWith("POST /restapi/objects/obj-card-save/");
      });
      return CountStarting(QStringList(journal.begin(), card),
                           "POST /restapi/objects/create-standalone/");
    };
    QCOMPARE(creates_before_first_card(one_target), 1);
    QVERIFY(creates_before_first_card(side_target) > 1);
  }

  // Kept connections: the report reads as with a connection per request
  // but for the platform's status lines, and the platform saw far fewer
  // connections than requests.
  void keptConnections() {
    TStandin plain_target({"--stable-ids"}), kept_target({"--stable-ids"});
    QVERIFY(plain_target.IsServing() && kept_target.IsServing());
    TMainForm form;
    QVERIFY(ShowAimedAt(form, QString::number(FDbPort), plain_target.Url()));
    const QStringList plain = RunToEnd(form, "StartButton");
    QVERIFY(!plain.isEmpty());
    TypeInto(Control<QLineEdit>(form, "legrurl"), kept_target.Url());
    Control<QCheckBox>(form, "cbKeepAlive")->setChecked(true);
    QTest::qWait(1100);  // log names carry the start time to the second
    const QStringList kept = RunToEnd(form, "StartButton");
    QCOMPARE(kept.size(), plain.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
      if (plain[i].startsWith("RESPONSE TEXT: HTTP/1.0 ")) {
        QCOMPARE(kept[i].mid(23), plain[i].mid(23));  // after "RESPONSE TEXT: HTTP/1.x"
      } else {
        QCOMPARE(kept[i], plain[i]);
      }
    }
    QCOMPARE(kept_target.Accepted(), plain_target.Accepted());
  }

  // A window started from another folder finds no route map until the
  // maps folder names the one the stored paths are relative to; a maps
  // folder that is not a folder is refused before anything runs.
  void mapsFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("missing");
    QTest::newRow("the current folder")
        << QString()
        << QStringList{"maps\\\\obj1.png", "maps\\\\obj5.jpg",
                       "D:\\\\Halvex\\\\maps\\\\missing.png", "maps\\\\obj255.png"};
    QTest::newRow("tests/fixtures")
        << QString(HALVEX_FIXTURES) << QStringList{"D:\\\\Halvex\\\\maps\\\\missing.png"};
  }
  void mapsFolder() {
    QFETCH(QString, folder);
    QFETCH(QStringList, missing);
    QTemporaryDir elsewhere;
    const QString started_in = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    TMainForm form;
    QVERIFY(ShowAimedAt(form, QString::number(FDbPort), "http://127.0.0.1:1/"));
    Control<QLineEdit>(form, "leMapsFolder")->setText(folder);
    const QStringList lines = RunToEnd(form, "CheckButton");
    QVERIFY(QDir::setCurrent(started_in));
    QStringList seen;
    for (const QString& line : lines) {
      if (line.startsWith(U(kMapMissing)))
        seen << line.mid(U(kMapMissing).size()).section(' ', 0, 0);
    }
    QCOMPARE(seen, missing);
  }
  void mapsFolderThatIsNoFolder() {
    TMainForm form;
    QVERIFY(ShowAimedAt(form, QString::number(FDbPort), "http://127.0.0.1:1/"));
    const QString file = QString(HALVEX_FIXTURES) + "/halvex_sample.sql";
    Control<QLineEdit>(form, "leMapsFolder")->setText(file);
    const TMessageSeen seen = ClickAnsweringMessage(Control<QPushButton>(form, "CheckButton"));
    QCOMPARE(seen.Text, "The maps folder " + file + " is not a folder");
    QVERIFY(IsIdle(form));
    QVERIFY(MemoLines(form).isEmpty());
    QCOMPARE(LogFiles(), FLogsBefore);
  }

 private:
  int FDbPort = 0;
  QStringList FLogsBefore;
};

QTEST_MAIN(TMainFormFinishTest)
#include "main_form_finish_test.moc"
