// TMainForm: the operator window. It holds the source and target settings
// fields, starts and stops one run at a time (an export, a check that sends
// nothing, the finishing of a migration that broke off, or the plan and the
// sending of a migration's update), polls it once a second and shows every
// report line of the run in its log view.
//
// Main thread only. The window owns its run and the queue through which the
// run asks for ShowLastLine. Handlers
// never raise: an unexpected error is shown in an error box and the window
// carries on.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/labelled_edit.h"
#include "app/sync_queue_pump.h"
#include "export/ethread.h"
#include "export/guard_passwords.h"
#include "export/migration_store.h"
#include "export/run_settings.h"
#include "platform/worker_thread.h"
#include "source/db_options.h"

// The caption of the program's message boxes.
inline constexpr char kApplicationTitle[] = "Halvex-export";

class TMainForm : public QWidget {
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  // Closing with a run: see the comment of the destructor in main_form.cpp.
  ~TMainForm() override;

  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // The window operations; each is also reached through its control.
  void StartButtonClick();
  // The check of the console's --check from the fields: nothing is sent.
  void CheckButtonClick();
  // Finishes the migration of the run just ended; enabled after a run that
  // broke off or was stopped once the platform had its objects group.
  void FinishButtonClick();
  // Finishes the migration whose newest log the operator picks.
  void FinishLogButtonClick();
  // The plan of the sync (--sync LOG --check) of the migration whose newest
  // log the operator picks: what changed in the source, nothing sent.
  void SyncPlanButtonClick();
  // Sends the changes of the plan just shown (--sync LOG); enabled after a
  // plan that ended.
  void SyncButtonClick();
  // Picks the folder route maps are looked up from.
  void MapsFolderButtonClick();
  // Picks the file of the guard accounts' own passwords.
  void GuardPasswordsButtonClick();
  void BreakButtonClick();
  void TimerTimer();
  // Appends the run's last report line to LogMemo (at the run's request);
  // the first time in a run that the log file lacks a line, a notice of
  // the window's own follows it.
  void ShowLastLine();

  // The current run, or null (Idle and Refused).
  const TExportThread* ExportThread() const { return FExportThread.get(); }
  // The log FinishButtonClick resumes (or, after a sync, syncs again) from;
  // empty while it is disabled.
  const std::string& FinishLog() const { return FFinishLog; }
  // The log SyncButtonClick syncs from; empty while it is disabled.
  const std::string& SyncLog() const { return FSyncLog; }

  // Where a button gets a file's name: a file dialog unless replaced (tests
  // cannot drive a native dialog), opened at `start` (a folder or the
  // current name). An empty name means the operator changed their mind.
  using TFileChooser = std::function<QString(QWidget* parent, const QString& start)>;
  // The log of FinishLogButtonClick and SyncPlanButtonClick.
  void SetLogChooser(TFileChooser chooser) { FLogChooser = std::move(chooser); }
  // The guard passwords file of GuardPasswordsButtonClick.
  void SetGuardPasswordsChooser(TFileChooser chooser) {
    FGuardPasswordsChooser = std::move(chooser);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls();
  void SetTabOrder();
  void MoveToDesktopCentre();
  void ShowMessage(const QString& text);
  // Start enabled and Stop hidden (Idle), or the other way round (Running
  // and Refused); the buttons that start other runs follow Start.
  void ShowIdle(bool idle);
  // The fields as a run's settings for `mode`, with the objects side by
  // side and the maps folder; "/" is appended to the URL field as at Start.
  // None when a field is refused (told in a message box: the window's
  // message, or a maps folder that is not a folder).
  std::optional<TRunSettings> SettingsFromFields(TRunMode mode);
  // The guard passwords file of the field for a run of `mode` into
  // `passwords`: null when the field is empty or the run creates no guard
  // account (a check, a plan). False when the file cannot be used (told in
  // a message box naming it).
  bool OpenGuardPasswords(TRunMode mode, std::shared_ptr<TGuardPasswords>& passwords);
  // Starts a run writing a log of its own (a name no earlier run's log has):
  // a first export keeps the migration's state beside it; a resume or a sync (or its plan) takes up
  // the migration in `store`, whose newest log is `earlier_log`.
  void StartRun(const TRunSettings& settings, std::shared_ptr<TGuardPasswords> passwords,
                std::unique_ptr<TMigrationStore> store = nullptr,
                const std::string& earlier_log = {});
  // The run of `mode` (Resume, Sync or SyncPlan) from `log` (a copy: the
  // logs the buttons hold change as the run starts); a refusal is shown in
  // a message box and nothing runs.
  void ContinueFrom(std::string log, TRunMode mode);
  void AppendToLogMemo(const QString& line);
  // Runs a handler; an error that leaves it is shown, not passed on to Qt.
  template <class THandler>
  void RunHandler(THandler handler);
  // Connects a click on `button` to `handler`, run through RunHandler.
  void OnClick(QPushButton* button, void (TMainForm::*handler)());

  QGroupBox* GroupBoxMS = nullptr;
  TLabeledEdit* lemshost = nullptr;
  TLabeledEdit* lemsport = nullptr;
  TLabeledEdit* lemsbase = nullptr;
  TLabeledEdit* lemsuser = nullptr;
  TLabeledEdit* lemspass = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  TLabeledEdit* legrurl = nullptr;
  TLabeledEdit* legruser = nullptr;
  TLabeledEdit* legrpass = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  TLabeledEdit* legrobjprefix = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* cbScode = nullptr;
  TLabeledEdit* leobjlist = nullptr;
  QPushButton* StartButton = nullptr;
  QPushButton* BreakButton = nullptr;
  // Beside Start, in the row below the log view.
  QPushButton* CheckButton = nullptr;
  QPushButton* FinishButton = nullptr;
  QPushButton* FinishLogButton = nullptr;
  QLabel* ParallelLabel = nullptr;
  QSpinBox* seParallel = nullptr;
  QLabel* MapsFolderLabel = nullptr;
  QLineEdit* leMapsFolder = nullptr;
  QPushButton* MapsFolderButton = nullptr;
  // The row above it: the sync, and the guard passwords file.
  QPushButton* SyncPlanButton = nullptr;
  QPushButton* SyncButton = nullptr;
  QLabel* GuardPasswordsLabel = nullptr;
  QLineEdit* leGuardPasswords = nullptr;
  QCheckBox* cbKeepAlive = nullptr;
  QPushButton* GuardPasswordsButton = nullptr;
  QPlainTextEdit* LogMemo = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QTimer* Timer = nullptr;

  // Heap-held, in this order, so that a run still working when the window
  // goes can keep its queue (app/abandoned_runs.h).
  std::unique_ptr<platform::TSyncQueue> FQueue;
  std::unique_ptr<TSyncQueuePump> FPump;
  std::unique_ptr<TExportThread> FExportThread;
  // Lines appended so far; the first one goes into the empty view without
  // a line break before it.
  long long FLogLineCount = 0;
  // The log file of the latest run, and whether LogMemo has told that it
  // lacks lines.
  std::string FLogFileName;
  bool FLogFailureShown = false;
  // The current run's mode, and the newest log of a migration that the
  // last run left unfinished (empty: nothing to finish) with the mode that
  // finishes it (Resume, or Sync for a sync).
  TRunMode FRunMode = TRunMode::Export;
  std::string FFinishLog;
  TRunMode FFinishMode = TRunMode::Resume;
  // The log the current run continues from (a resume, a sync, a plan), and
  // the log a plan that ended was made from (empty: nothing to send).
  std::string FEarlierLog;
  std::string FSyncLog;
  TFileChooser FLogChooser;
  TFileChooser FGuardPasswordsChooser;
};
