// CheckedSettings: the operator's field texts checked into a run's settings.
#include "export/run_settings.h"

#include "export/operator_settings.h"
#include "platform/numbers.h"
#include "source/object_filter.h"

// Fields are checked one after another and the first failure raises, so the window is pointed at a
// single field.
TRunSettings CheckedSettings(const TSettingsFields& fields) {
  TRunSettings settings;
  settings.Db.DBName = fields.DbName;
  settings.Db.User = fields.DbUser;
  settings.Db.Password = fields.DbPassword;
  settings.Db.Charset = kDbCharset;
  settings.Db.Host = fields.DbHost;
  settings.Db.ObjectList = fields.ObjectList;
  // A port that is not a number raises DbPort before any later field is looked at.
  if (!platform::TryTextToInt(fields.DbPort, settings.Db.Port)) {
    throw ESettingsError(TSettingsField::DbPort, kBadPortMessage);
  }
  if (!platform::TryTextToInt(fields.ObjPrefix, settings.ObjPrefix)) {
    throw ESettingsError(TSettingsField::ObjPrefix, kBadPrefixMessage);
  }
  // A list with no valid item would otherwise mean every object.
  if (ObjectListRefused(fields.ObjectList)) {
    throw ESettingsError(TSettingsField::ObjectList, kBadObjectListMessage);
  }
  // The geocoder text must equal one of the two names exactly; the message lists both.
  if (fields.Geocoder != kGeocoderNames[0] && fields.Geocoder != kGeocoderNames[1]) {
    throw ESettingsError(TSettingsField::Geocoder,
                         std::string(kGeocoderNames[0]) + " or " + kGeocoderNames[1]);
  }
  settings.Scode = GeocoderCode(fields.Geocoder);
  // Empty is checked first because back() needs a character.
  if (fields.Url.empty()) throw ESettingsError(TSettingsField::Url, kEmptyUrlMessage);
  settings.Url = fields.Url.back() == '/' ? fields.Url : fields.Url + '/';
  settings.User = fields.User;
  settings.Password = fields.Password;
  return settings;
}
