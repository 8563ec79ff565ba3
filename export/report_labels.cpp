// The shared report-line labels.
#include "export/report_labels.h"

#include "platform/text_codec.h"

namespace {

// The label written as `kUtf8`, converted to Windows-1251 once, at its first use.
template <const char* kUtf8>
const std::string& Label() {
  // Each label array instantiates its own function, so each label has its own static, initialized
  // once even when first calls race, as C++ guarantees for function-local statics.
  static const std::string kLabel = platform::Utf8ToCp1251(kUtf8);
  return kLabel;
}

// The labels are written in UTF-8 here; the run log holds their Windows-1251 form, which is what
// the run-log reader compares against.
constexpr char kLostConnection[] = "ОШИБКА СВЯЗИ С СЕРВЕРОМ: ";
constexpr char kSendingFile[] = "Отправляем файл: ";
constexpr char kMissingFile[] = "Файл не найден: ";
constexpr char kResumedFrom[] = "ПРОДОЛЖЕНИЕ ПЕРЕНОСА ПО ЖУРНАЛУ: ";
constexpr char kResumedObject[] = "ПРОДОЛЖАЕМ ОБЪЕКТ ";
constexpr char kSyncedFrom[] = "ОБНОВЛЕНИЕ ПЛАТФОРМЫ ПО ЖУРНАЛУ: ";
constexpr char kUpdatedObject[] = "ОБНОВЛЯЕМ ОБЪЕКТ ";
constexpr char kObjectsGroup[] = "Стационарные объекты";
constexpr char kStateFailed[] = "ОШИБКА ЗАПИСИ СОСТОЯНИЯ ПЕРЕНОСА: ";

}  // namespace

// Each accessor returns a reference to the same string on every call, so callers may keep it.
const std::string& LostConnectionLabel() { return Label<kLostConnection>(); }
const std::string& SendingFileLabel() { return Label<kSendingFile>(); }
const std::string& MissingFileLabel() { return Label<kMissingFile>(); }
const std::string& ResumedFromLabel() { return Label<kResumedFrom>(); }
const std::string& ResumedObjectLabel() { return Label<kResumedObject>(); }
const std::string& SyncedFromLabel() { return Label<kSyncedFrom>(); }
const std::string& UpdatedObjectLabel() { return Label<kUpdatedObject>(); }
const std::string& ObjectsGroupName() { return Label<kObjectsGroup>(); }
const std::string& StateFailedLabel() { return Label<kStateFailed>(); }
