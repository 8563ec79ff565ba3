// IsPictureFile, MultipartBody and UploadPicture.
#include "export/picture_upload.h"

#include <openssl/sha.h>

#include <exception>

#include "export/api_client.h"
#include "export/map_path.h"
#include "export/report_labels.h"
#include "http/exceptions.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text_case.h"
#include "platform/text_codec.h"

namespace {

// Each part opens with this line; the closing line at the end adds "--" before the CRLF, as
// multipart/form-data requires.
constexpr char kBoundaryLine[] = "--MigrationPathMapBoundary\r\n";

}  // namespace

bool IsPictureFile(const std::string& path) {
  if (path.size() < 5) return false;
  // Only the last four characters are lowercased and compared, so "MAP.JPG" passes while "a.gif"
  // and a bare ".png" (only four characters) do not.
  const std::string tail = platform::LowerCase(std::string_view(path).substr(path.size() - 4));
  return tail == ".png" || tail == ".jpg";
}

std::string MultipartBody(const std::string& file_name, const std::string& content,
                          int32_t new_id) {
  static const std::string kCaption = "Карта проезда";  // UTF-8 on the wire, 25 bytes
  std::string body;
  // Reserves the file's size plus room for the fixed part headers, so appending the parts seldom
  // reallocates.
  body.reserve(content.size() + 400);
  body += kBoundaryLine;
  body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + file_name + "\"\r\n";
  body += "Content-Type: image/png\r\n\r\n";
  body += content;
  body += "\r\n";
  body += kBoundaryLine;
  body += "Content-Disposition: form-data; name=\"objectId\"\r\n\r\n";
  body += platform::IntToStr(new_id) + "\r\n";
  body += kBoundaryLine;
  body += "Content-Disposition: form-data; name=\"caption\"\r\n\r\n";
  body += kCaption + "\r\n";
  body += "--MigrationPathMapBoundary--\r\n";
  return body;
}

bool UploadWillPost(const std::string& map_file, const std::string& maps_folder) {
  // Makes the same two checks as UploadPicture's early returns, in the same order.
  return IsPictureFile(map_file) && platform::FileExists(MapFileSystemPath(map_file, maps_folder));
}

std::string ContentDigest(const std::string& content) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  // Each digest byte gives two hex characters, high nibble first: 0x3f becomes "3f", 64 characters
  // in all.
  for (const unsigned char byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

void UploadPicture(TApiClient& api, const std::string& path, const std::string& map_file,
                   int32_t new_id, const std::string& maps_folder, const TUploadJournal& journal) {
  static const std::string kFailed = platform::Utf8ToCp1251("Ошибка при отправке файла: ");

  // A path that is not a picture returns without a report line and leaves Accept untouched.
  if (!IsPictureFile(map_file)) return;
  api.Report(SendingFileLabel() + map_file);
  const std::string file_path = MapFileSystemPath(map_file, maps_folder);
  if (!platform::FileExists(file_path)) {
    api.Report(MissingFileLabel() + map_file);
    return;
  }
  std::string body;
  std::string digest;
  try {
    // Kept after the upload: the run's rule for all its later requests.
    api.Session().SetUploadAccept(true);
    // Reading, hashing and building the body all happen before Sending is called, so a read
    // failure is reported and returns without the state hearing of any post.
    const std::string content = platform::ReadWholeFile(file_path);
    digest = ContentDigest(content);
    body = MultipartBody(MapFileName(map_file), content, new_id);
  } catch (const std::exception& error) {
    api.Report(kFailed + map_file + "   " + error.what());
    return;
  }
  // The state hears of the post before it leaves; its failure is the run's.
  if (journal.Sending) journal.Sending(digest);
  std::string response;
  try {
    // Only session errors are caught here; Sending and Answered are called outside the try blocks,
    // so their errors pass through.
    response = api.Session().PostUpload(api.BaseUrl() + path, body);
  } catch (const std::exception& error) {
    api.Report(kFailed + map_file + "   " + error.what());
    // An error status, or a post that never left, made no picture: the
    // upload is done as reported. Without an answer the picture may exist.
    if (journal.Answered && RequestDidNothing(error)) {
      journal.Answered();
    }
    return;
  }
  // Answered runs before the answer is reported; the response body is converted from UTF-8 for the
  // report.
  if (journal.Answered) journal.Answered();
  api.Report(platform::Utf8ToCp1251(response));
  api.Report(" ");
}
