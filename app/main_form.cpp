// The operator window: its controls and defaults (export/operator_settings.h),
// and the Start, Stop and Poll handling of one run.
//
// Choices of this window where the run control leaves them open:
// - An empty URL field at Start is refused like an invalid port or prefix:
//   the message box "Input the Marivon URL", then the Refused state (Stop
//   returns to Idle). A run on the bare "/" could only fail at its first
//   request and stay in its running look.
// - A run that has not begun yet also reads IsRunning() false. The poll
//   therefore takes a run for finished only when its flag is clear and its
//   thread has ended (TWorkerThread::Finished). A run whose thread ended by
//   an error with its flag still set stays Running until Stop, as before.
// - Closing the window while a run exists: see ~TMainForm.
// - The log file goes where log/log_location.h says (next to the program in
//   its build tree, else the user's state folder); from Start on the caption
//   names it. The first report line that the file lacks is followed in
//   LogMemo by a notice of the window's own, once per run.
// - The client area is the outer size 1172 x 724 less a sizeable frame of
//   8 pixels each side and a 23 pixel caption: 1156 x 685, which is what
//   the control positions were laid out for.
// - The controls beyond Start and Stop sit in two rows to the right of the
//   fields, below the log view: beside Start, Check, Finish, Finish from a
//   log, the objects sent side by side and the maps folder; above them, the
//   sync's plan from a log, the sending of its changes and the guard
//   passwords file. The settings fields keep their places and the window
//   its size; the log view is shorter by the upper row.
// - Check, the two Finish buttons and the sync's two examine the fields
//   first: a refused field, a maps folder that is not a folder, or a log
//   that cannot be resumed or synced is told in a message box and the window
//   stays Idle (only Start has the Refused state). A resume's or a sync's
//   refusal says why in English, as the console runner does, and nothing
//   is sent.
// - Finish is enabled after a run that broke off or was stopped (a resume
//   also when it left objects unexported) once the platform had the
//   migration's objects group: the condition on which the console runner
//   prints its resume command. It resumes from that run's log, the newest of
//   its chain. A resumed run writes a log of its own, never the one it
//   resumes, even when started in the same second.
// - The sync goes in two steps, as the console's --sync LOG --check then
//   --sync LOG: "Обновить по журналу..." picks the migration's newest log and
//   runs the plan, whose lines fill the log view while nothing is sent; a
//   plan that ended enables "Отправить изменения", which syncs from the same
//   log. Any other run started in between takes that offer back, so what is
//   sent is what the last plan showed. A sync that breaks off enables
//   Finish, which syncs again from the sync's own log.
// - The guard passwords file (--guard-passwords): when its field names one,
//   Start, Finish and the sending of a sync's changes give the run its
//   passwords; a check and a plan create no guard account and leave the
//   file alone. A file that cannot be used is told in a message box naming
//   it, and nothing runs.
#include "app/main_form.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QTextCursor>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "app/abandoned_runs.h"
#include "app/unfinished_run.h"
#include "export/migration_open.h"
#include "export/migration_store.h"
#include "export/operator_settings.h"
#include "export/run_settings.h"
#include "log/log_location.h"
#include "platform/numbers.h"
#include "platform/text_codec.h"
#include "source/object_filter.h"

namespace {

constexpr int kOuterWidth = 1172;
constexpr int kOuterHeight = 724;
constexpr int kFrameBorder = 8;
constexpr int kCaptionHeight = 23;
constexpr int kProgressBarHeight = 17;
constexpr int kPollIntervalMs = 1000;
// How long a closing window lets a terminated run finish its current step and
// its summary (with the queue closed it no longer waits for the window).
constexpr int kCloseGraceMs = 2000;

QString Label(const char* utf8) { return QString::fromUtf8(utf8); }

// Field texts inside the system are Windows-1251.
std::string FieldText(const QLineEdit* edit) {
  return platform::Utf16ToCp1251(edit->text().toStdU16String());
}

QString DisplayText(const std::string& cp1251) {
  return QString::fromStdU16String(platform::Cp1251ToUtf16(cp1251));
}

// File-system names as the run takes them, and back.
std::string FileSystemName(const QString& name) { return QFile::encodeName(name).toStdString(); }
QString ShownName(const std::string& name) { return QFile::decodeName(name.c_str()); }

// A log the operator picks in a file dialog, starting in `folder`.
QString LogFromFileDialog(QWidget* parent, const QString& folder) {
  return QFileDialog::getOpenFileName(
      parent, QString::fromUtf8("Журнал переноса"), folder,
      QString::fromUtf8("Журналы переноса (Log_*.log);;Все файлы (*)"));
}

// The guard passwords file, new or kept from an earlier run: an existing
// one is read and added to, never replaced, so no overwrite is confirmed.
QString GuardPasswordsFromFileDialog(QWidget* parent, const QString& current) {
  return QFileDialog::getSaveFileName(parent, QString::fromUtf8("Файл паролей учетных записей ГБР"),
                                      current,
                                      QString::fromUtf8("Файлы CSV (*.csv);;Все файлы (*)"),
                                      nullptr, QFileDialog::DontConfirmOverwrite);
}

const char kCaption[] = "Halvex to Marivon objects export";

}  // namespace

// The icon's resources live in a static library: they are registered by hand.
static void InitResources() { Q_INIT_RESOURCE(resources); }

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent),
      FQueue(std::make_unique<platform::TSyncQueue>()),
      FPump(std::make_unique<TSyncQueuePump>(*FQueue)),
      FLogChooser(LogFromFileDialog),
      FGuardPasswordsChooser(GuardPasswordsFromFileDialog) {
  InitResources();
  setObjectName("MainForm");
  setWindowTitle(Label(kCaption));
  setWindowIcon(QIcon(":/app/halvex-export.png"));
  QFont font(Label("MS Sans Serif"));
  font.setPointSize(8);
  font.setStyleHint(QFont::SansSerif);  // the platform's sans font where it is missing
  setFont(font);
  resize(kOuterWidth - 2 * kFrameBorder, kOuterHeight - kCaptionHeight - 2 * kFrameBorder);

  CreateControls();
  SetTabOrder();
  MoveToDesktopCentre();

  // FormCreate: no run yet (FExportThread is null).
  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setInterval(kPollIntervalMs);
  connect(Timer, &QTimer::timeout, this, [this] { RunHandler([this] { TimerTimer(); }); });
  Timer->start();
}

namespace {

QGroupBox* NewGroupBox(QWidget* parent, const char* name, const QString& title,
                       const QRect& bounds) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(name);
  box->setGeometry(bounds);
  // The caption sits on the frame's top line, as the field positions expect,
  // instead of above a frame that would cross the first label.
  box->setStyleSheet(
      "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 2px; }");
  return box;
}

TLabeledEdit* NewEdit(QWidget* parent, const char* name, const QString& label, const QRect& bounds,
                      const QString& text) {
  auto* edit = new TLabeledEdit(parent, label, bounds);
  edit->setObjectName(name);
  edit->setText(text);
  return edit;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption,
                       const QRect& bounds) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(bounds);
  return button;
}

// A label right-aligned in `bounds`, just left of its `buddy`.
QLabel* NewLabelBefore(QWidget* parent, const char* name, const QString& text, const QRect& bounds,
                       QWidget* buddy) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(bounds);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

void TMainForm::CreateControls() {
  GroupBoxMS = NewGroupBox(this, "GroupBoxMS", Label("Halvex"), {8, 8, 305, 265});
  lemshost =
      NewEdit(GroupBoxMS, "lemshost", Label("Адрес:"), {16, 32, 273, 21}, Label(kDefaultDbHost));
  lemsport =
      NewEdit(GroupBoxMS, "lemsport", Label("Порт:"), {16, 80, 273, 21}, Label(kDefaultDbPort));
  lemsbase = NewEdit(GroupBoxMS, "lemsbase", Label("Имя базы:"), {16, 128, 273, 21},
                     Label(kDefaultDbName));
  lemsuser = NewEdit(GroupBoxMS, "lemsuser", Label("Пользователь:"), {16, 176, 273, 21},
                     Label(kDefaultDbUser));
  lemspass = NewEdit(GroupBoxMS, "lemspass", Label("Пароль:"), {16, 224, 273, 21},
                     Label(kDefaultDbPassword));
  lemspass->MaskInput();

  GroupBox1 = NewGroupBox(this, "GroupBox1", Label("Marivon"), {8, 280, 305, 169});
  legrurl = NewEdit(GroupBox1, "legrurl", Label("URL"), {16, 32, 273, 21}, Label(kDefaultUrl));
  legruser = NewEdit(GroupBox1, "legruser", Label("Пользователь:"), {16, 80, 273, 21},
                     Label(kDefaultUser));
  legrpass =
      NewEdit(GroupBox1, "legrpass", Label("Пароль:"), {16, 128, 273, 21}, Label(kDefaultPassword));
  legrpass->MaskInput();

  GroupBox2 = NewGroupBox(this, "GroupBox2", Label("Параметры переноса"), {8, 456, 305, 169});
  legrobjprefix = NewEdit(GroupBox2, "legrobjprefix", Label("Префикс для объектов без IMEI:"),
                          {16, 32, 273, 21}, Label(kDefaultObjPrefix));
  Label1 = new QLabel(Label("Поиск координат:"), GroupBox2);
  Label1->setObjectName("Label1");
  Label1->adjustSize();
  Label1->move(16, 64);
  cbScode = new QComboBox(GroupBox2);  // not editable: selection only
  cbScode->setObjectName("cbScode");
  cbScode->setGeometry(16, 80, 273, 21);
  for (const char* geocoder : kGeocoderNames) cbScode->addItem(Label(geocoder));
  cbScode->setCurrentText(Label(kDefaultGeocoder));
  Label1->setBuddy(cbScode);
  leobjlist = NewEdit(GroupBox2, "leobjlist", Label("Список объектов (все, если пустое поле):"),
                      {16, 128, 273, 21}, QString());

  StartButton = NewButton(this, "StartButton", Label("Старт"), {8, 633, 145, 25});
  OnClick(StartButton, &TMainForm::StartButtonClick);
  BreakButton = NewButton(this, "BreakButton", Label("Стоп"), {168, 633, 145, 25});
  BreakButton->hide();
  OnClick(BreakButton, &TMainForm::BreakButtonClick);

  CheckButton = NewButton(this, "CheckButton", Label("Проверка"), {320, 633, 95, 25});
  CheckButton->setToolTip(Label(
      "Прочитать и проверить объекты, собрать документы; на платформу ничего не отправляется"));
  OnClick(CheckButton, &TMainForm::CheckButtonClick);
  FinishButton = NewButton(this, "FinishButton", Label("Завершить"), {422, 633, 95, 25});
  FinishButton->setEnabled(false);
  OnClick(FinishButton, &TMainForm::FinishButtonClick);
  FinishLogButton =
      NewButton(this, "FinishLogButton", Label("Завершить по журналу..."), {524, 633, 165, 25});
  FinishLogButton->setToolTip(
      Label("Завершить перенос, начатый ранее: выбрать его последний журнал"));
  OnClick(FinishLogButton, &TMainForm::FinishLogButtonClick);

  seParallel = new QSpinBox(this);
  seParallel->setObjectName("seParallel");
  seParallel->setGeometry(795, 635, 45, 21);
  seParallel->setRange(1, kMaxParallel);
  seParallel->setValue(1);
  seParallel->setToolTip(Label("Сколько объектов отправляется на платформу одновременно"));
  ParallelLabel =
      NewLabelBefore(this, "ParallelLabel", Label("Одновременно:"), {693, 635, 98, 21}, seParallel);

  leMapsFolder = new QLineEdit(this);
  leMapsFolder->setObjectName("leMapsFolder");
  leMapsFolder->setGeometry(918, 635, 193, 21);
  leMapsFolder->setPlaceholderText(Label("текущая папка"));
  leMapsFolder->setToolTip(Label("Папка, от которой ищутся файлы с картами проезда"));
  MapsFolderLabel = NewLabelBefore(this, "MapsFolderLabel", Label("Папка карт:"),
                                   {846, 635, 70, 21}, leMapsFolder);
  MapsFolderButton = NewButton(this, "MapsFolderButton", Label("..."), {1115, 633, 30, 25});
  OnClick(MapsFolderButton, &TMainForm::MapsFolderButtonClick);

  SyncPlanButton =
      NewButton(this, "SyncPlanButton", Label("Обновить по журналу..."), {320, 602, 197, 25});
  SyncPlanButton->setToolTip(
      Label("Показать, что изменилось в источнике после переноса: выбрать его последний журнал; "
            "на платформу ничего не отправляется"));
  OnClick(SyncPlanButton, &TMainForm::SyncPlanButtonClick);
  SyncButton = NewButton(this, "SyncButton", Label("Отправить изменения"), {524, 602, 165, 25});
  SyncButton->setEnabled(false);
  OnClick(SyncButton, &TMainForm::SyncButtonClick);

  leGuardPasswords = new QLineEdit(this);
  leGuardPasswords->setObjectName("leGuardPasswords");
  leGuardPasswords->setGeometry(795, 604, 150, 21);
  leGuardPasswords->setPlaceholderText(Label("общий пароль для всех ГБР"));
  leGuardPasswords->setToolTip(
      Label("Файл CSV, куда записываются свои пароли создаваемых учетных записей ГБР"));
  GuardPasswordsLabel = NewLabelBefore(this, "GuardPasswordsLabel", Label("Пароли ГБР:"),
                                       {693, 604, 98, 21}, leGuardPasswords);
  GuardPasswordsButton = NewButton(this, "GuardPasswordsButton", Label("..."), {949, 602, 30, 25});
  OnClick(GuardPasswordsButton, &TMainForm::GuardPasswordsButtonClick);

  cbKeepAlive = new QCheckBox(Label("Держать соединения"), this);
  cbKeepAlive->setObjectName("cbKeepAlive");
  cbKeepAlive->setGeometry(990, 604, 155, 21);
  cbKeepAlive->setToolTip(
      Label("Соединения с платформой остаются открытыми между запросами "
            "(HTTP/1.1): быстрее, когда платформа далеко"));

  LogMemo = new QPlainTextEdit(this);
  LogMemo->setObjectName("LogMemo");
  LogMemo->setGeometry(320, 8, 825, 586);
  LogMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  LogMemo->setTabChangesFocus(true);

  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);
  ProgressBar->setGeometry(0, height() - kProgressBarHeight, width(), kProgressBarHeight);
}

// Tab order within each parent, chained as the window passes through them:
// window: StartButton, LogMemo, (ProgressBar), GroupBoxMS, BreakButton,
// GroupBox1, GroupBox2; inside GroupBoxMS: name, user, password, address,
// port; inside GroupBox1: URL, password, user; inside GroupBox2: prefix,
// geocoder, object list; then the row beside Start from left to right, and
// the row above it.
void TMainForm::SetTabOrder() {
  QWidget* const chain[] = {StartButton,     LogMemo,    lemsbase,         lemsuser,
                            lemspass,        lemshost,   lemsport,         BreakButton,
                            legrurl,         legrpass,   legruser,         legrobjprefix,
                            cbScode,         leobjlist,  CheckButton,      FinishButton,
                            FinishLogButton, seParallel, leMapsFolder,     MapsFolderButton,
                            SyncPlanButton,  SyncButton, leGuardPasswords, GuardPasswordsButton,
                            cbKeepAlive};
  for (size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);
  StartButton->setFocus();
}

void TMainForm::MoveToDesktopCentre() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect desktop = screen->availableGeometry();
  // Centred by the outer size; never placed with its caption off the desktop.
  const int left = desktop.left() + std::max(0, (desktop.width() - kOuterWidth) / 2);
  const int top = desktop.top() + std::max(0, (desktop.height() - kOuterHeight) / 2);
  move(left, top);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ProgressBar->setGeometry(0, height() - kProgressBarHeight, width(), kProgressBarHeight);
}

void TMainForm::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, Label(kApplicationTitle), text, QMessageBox::Ok, this);
  box.exec();
}

void TMainForm::OnClick(QPushButton* button, void (TMainForm::*handler)()) {
  connect(button, &QPushButton::clicked, this,
          [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
}

template <class THandler>
void TMainForm::RunHandler(THandler handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    QMessageBox::critical(this, Label(kApplicationTitle), DisplayText(error.what()));
  }
}

void TMainForm::ShowIdle(bool idle) {
  StartButton->setEnabled(idle);
  BreakButton->setVisible(!idle);
  CheckButton->setEnabled(idle);
  FinishLogButton->setEnabled(idle);
  FinishButton->setEnabled(idle && !FFinishLog.empty());
  FinishButton->setToolTip(FFinishLog.empty() ? QString()
                           : FFinishMode == TRunMode::Sync
                               ? Label("Завершить обновление платформы по журналу ") +
                                     ShownName(FFinishLog)
                               : Label("Завершить перенос по журналу ") + ShownName(FFinishLog));
  SyncPlanButton->setEnabled(idle);
  SyncButton->setEnabled(idle && !FSyncLog.empty());
  SyncButton->setToolTip(FSyncLog.empty() ? QString()
                                          : Label("Отправить на платформу изменения по журналу ") +
                                                ShownName(FSyncLog));
}

std::optional<TRunSettings> TMainForm::SettingsFromFields(TRunMode mode) {
  TSettingsFields fields;
  fields.DbHost = FieldText(lemshost);
  fields.DbPort = FieldText(lemsport);
  fields.DbName = FieldText(lemsbase);
  fields.DbUser = FieldText(lemsuser);
  fields.DbPassword = FieldText(lemspass);
  fields.Url = FieldText(legrurl);
  fields.User = FieldText(legruser);
  fields.Password = FieldText(legrpass);
  fields.ObjPrefix = FieldText(legrobjprefix);
  fields.Geocoder = cbScode->currentText().toStdString();
  fields.ObjectList = FieldText(leobjlist);
  TRunSettings settings;
  try {
    settings = CheckedSettings(fields);
  } catch (const ESettingsError& error) {
    ShowMessage(Label(error.what()));
    return std::nullopt;
  }
  const QString maps_folder = leMapsFolder->text();
  if (!maps_folder.isEmpty() && !QFileInfo(maps_folder).isDir()) {
    ShowMessage("The maps folder " + maps_folder + " is not a folder");
    return std::nullopt;
  }
  settings.MapsFolder = FileSystemName(maps_folder);
  settings.Parallel = seParallel->value();
  settings.KeepAlive = cbKeepAlive->isChecked();
  settings.Mode = mode;
  if (!legrurl->text().endsWith(QLatin1Char('/'))) legrurl->setText(legrurl->text() + '/');
  return settings;
}

bool TMainForm::OpenGuardPasswords(TRunMode mode, std::shared_ptr<TGuardPasswords>& passwords) {
  passwords.reset();
  const QString file = leGuardPasswords->text();
  if (file.isEmpty() || mode == TRunMode::Check || mode == TRunMode::SyncPlan) return true;
  try {
    passwords =
        std::make_shared<TGuardPasswords>(FileSystemName(QFileInfo(file).absoluteFilePath()));
  } catch (const EGuardPasswordsError& error) {
    ShowMessage("The guard passwords file cannot be used: " + ShownName(error.what()));
    return false;
  }
  return true;
}

void TMainForm::StartButtonClick() {
  ShowIdle(false);
  // The log goes next to the program in its build tree, else to the user's
  // state folder.
  const auto settings = SettingsFromFields(TRunMode::Export);
  std::shared_ptr<TGuardPasswords> passwords;
  if (settings && OpenGuardPasswords(TRunMode::Export, passwords)) {
    StartRun(*settings, std::move(passwords));
  }
}

void TMainForm::CheckButtonClick() {
  if (const auto settings = SettingsFromFields(TRunMode::Check)) {
    StartRun(*settings, nullptr);
  }
}

void TMainForm::FinishButtonClick() {
  if (!FFinishLog.empty()) ContinueFrom(FFinishLog, FFinishMode);
}

namespace {

// The folder a log dialog opens in: that of the latest run's log, else the
// one the next run's log goes to.
QString LogFolder(const std::string& latest_log) {
  const std::string log = latest_log.empty() ? runlog::RunLogFileName() : latest_log;
  return QFileInfo(ShownName(log)).absolutePath();
}

}  // namespace

void TMainForm::FinishLogButtonClick() {
  const QString log = FLogChooser(this, LogFolder(FLogFileName));
  if (!log.isEmpty()) {
    ContinueFrom(FileSystemName(QFileInfo(log).absoluteFilePath()), TRunMode::Resume);
  }
}

void TMainForm::SyncPlanButtonClick() {
  const QString log = FLogChooser(this, LogFolder(FLogFileName));
  if (!log.isEmpty()) {
    ContinueFrom(FileSystemName(QFileInfo(log).absoluteFilePath()), TRunMode::SyncPlan);
  }
}

void TMainForm::SyncButtonClick() {
  if (!FSyncLog.empty()) ContinueFrom(FSyncLog, TRunMode::Sync);
}

void TMainForm::GuardPasswordsButtonClick() {
  const QString current = leGuardPasswords->text();
  const QString file = FGuardPasswordsChooser(this, current.isEmpty() ? QDir::homePath() : current);
  if (!file.isEmpty()) leGuardPasswords->setText(file);
}

void TMainForm::MapsFolderButtonClick() {
  const QString folder = QFileDialog::getExistingDirectory(this, Label("Папка с картами проезда"),
                                                           leMapsFolder->text());
  if (!folder.isEmpty()) leMapsFolder->setText(folder);
}

void TMainForm::ContinueFrom(std::string log, TRunMode mode) {
  const auto settings = SettingsFromFields(mode);
  if (!settings) return;
  std::unique_ptr<TMigrationStore> store;
  try {
    store = OpenMigration(log, *settings);
  } catch (const std::runtime_error& error) {  // ERunLogError, EStateError
    ShowMessage((mode == TRunMode::Resume ? "Cannot resume: " : "Cannot sync: ") +
                QString::fromUtf8(error.what()));
    return;
  }
  std::shared_ptr<TGuardPasswords> passwords;
  if (!OpenGuardPasswords(mode, passwords)) return;
  StartRun(*settings, std::move(passwords), std::move(store), log);
}

void TMainForm::StartRun(const TRunSettings& settings, std::shared_ptr<TGuardPasswords> passwords,
                         std::unique_ptr<TMigrationStore> store, const std::string& earlier_log) {
  ShowIdle(false);
  FRunMode = settings.Mode;
  FEarlierLog = earlier_log;
  FFinishLog.clear();
  FSyncLog.clear();
  FExportThread = std::make_unique<TExportThread>(*FQueue, [this] { ShowLastLine(); });
  // The caption names the log from now until the next run starts. A run
  // started in the same second as an earlier one gets a log (and a state)
  // of its own.
  FLogFileName = runlog::FreeLogFileName(runlog::RunLogFileName());
  FExportThread->SetLogFileName(FLogFileName);
  if (passwords) FExportThread->SetGuardPasswords(std::move(passwords));
  if (settings.Mode == TRunMode::Resume) {
    FExportThread->SetSettings(settings);
    FExportThread->SetResume(std::move(store), earlier_log);
  } else if (settings.Mode == TRunMode::Sync || settings.Mode == TRunMode::SyncPlan) {
    FExportThread->SetSettings(settings);
    FExportThread->SetSync(std::move(store), earlier_log);
  } else {
    FExportThread->SetSettings(
        settings, settings.Mode == TRunMode::Export ? StateFileNextTo(FLogFileName) : "");
  }
  setWindowTitle(Label(kCaption) + " - " + ShownName(FLogFileName));
  FLogFailureShown = false;
  FExportThread->Start();
}

void TMainForm::BreakButtonClick() {
  ShowIdle(true);
  if (!FExportThread) return;
  FExportThread->Terminate();
  // Waits for the run's end while executing its ShowLastLine requests, which
  // read the run's last line through FExportThread: it stays set until then.
  FExportThread->WaitFor();
  if (LeftUnfinished(*FExportThread, FRunMode)) {
    FFinishLog = FLogFileName;
    FFinishMode = FRunMode == TRunMode::Sync ? TRunMode::Sync : TRunMode::Resume;
  }
  if (FRunMode == TRunMode::SyncPlan && FExportThread->RunEnd() == TRunEnd::Completed) {
    FSyncLog = FEarlierLog;
  }
  FExportThread.reset();
  ShowIdle(true);
  ProgressBar->setValue(0);
}

void TMainForm::TimerTimer() {
  if (!FExportThread) return;
  ProgressBar->setValue(FExportThread->GetProgress());
  if (!FExportThread->IsRunning() && FExportThread->Finished()) BreakButtonClick();
}

void TMainForm::ShowLastLine() {
  AppendToLogMemo(DisplayText(FExportThread ? FExportThread->GetLastLine() : std::string()));
  // The run is waiting in its report of this line: its log failure is as of
  // this line. The operator is told once per run.
  if (FExportThread && !FLogFailureShown) {
    const std::string failure = FExportThread->LogFailure();
    if (!failure.empty()) {
      FLogFailureShown = true;
      AppendToLogMemo(
          QString::fromLocal8Bit(runlog::LogIncompleteNotice(FLogFileName, failure).c_str()));
    }
  }
}

void TMainForm::AppendToLogMemo(const QString& line) {
  // A new last line, the caret after it and in view.
  QTextCursor cursor = LogMemo->textCursor();
  cursor.movePosition(QTextCursor::End);
  if (FLogLineCount > 0 || !LogMemo->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(line);
  ++FLogLineCount;
  LogMemo->setTextCursor(cursor);
  LogMemo->ensureCursorVisible();
}

// Closing the window while a run exists ends the program; the run ends with
// the process. First the queue is closed: no ShowLastLine request reaches
// this window any more, and a worker waiting in one is released. The run is
// asked to terminate and given a short grace to finish its current step and
// its summary (it writes them to its log file only). A run still working
// then, e.g. in a slow request to the target, is handed over with its queue
// and settings record to app/abandoned_runs.h instead of being waited for;
// main() then ends the process without waiting.
TMainForm::~TMainForm() {
  Timer->stop();
  FQueue->Close();
  if (!FExportThread) return;
  FExportThread->Terminate();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseGraceMs);
  while (FExportThread->Started() && !FExportThread->Finished() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!FExportThread->Started() || FExportThread->Finished()) {
    FExportThread.reset();
    return;
  }
  KeepAbandonedRun({std::move(FQueue), std::move(FExportThread)});
}
