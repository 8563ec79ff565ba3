// The route-map upload: an object's picture file posted to the platform as
// a multipart/form-data body naming the object and a fixed caption. Its
// outcome is told in report lines; the session's errors do not escape it,
// the journal's (the migration's state: EStateError) do. Runs on the thread
// of the object's client, between that client's other requests.
//
// Request headers. Content-Type and Content-Length are the upload's own
// (http_platform_session.h). Accept is deliberately not put back: it is the
// run's rule that from the first upload whose file exists on, every later
// request of the run, JSON calls included, carries kUploadAcceptValue. A
// resumed run sets the value at its start when the migration had reached
// an upload, so that it goes on as the broken run would have.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "export/http_platform_session.h"  // kUploadAcceptValue

class TApiClient;

// True for a path of at least 5 characters ending in ".png" or ".jpg"
// (ASCII letter case ignored).
bool IsPictureFile(const std::string& path);

// The multipart body: the file part (named `file_name`, always said to be
// image/png), the object id part and the caption part.
std::string MultipartBody(const std::string& file_name, const std::string& content, int32_t new_id);

// True when UploadPicture for `map_file` goes as far as posting (a picture
// file that is there), and so leaves the upload's Accept value in the session.
bool UploadWillPost(const std::string& map_file, const std::string& maps_folder = {});

// What the migration's state hears of an upload: `sending` with the file's
// SHA-256 (hex) just before the post leaves, `answered` after its answer.
// Errors they raise pass through UploadPicture unchanged.
struct TUploadJournal {
  std::function<void(const std::string& digest)> Sending;
  std::function<void()> Answered;
};

// Posts the file `map_file` names (see map_path.h, relative paths from
// `maps_folder`) for object `new_id` to base URL + `path`. When the file
// exists, the session's Accept becomes the upload's for good. Its other
// failures are reported, not raised.
void UploadPicture(TApiClient& api, const std::string& path, const std::string& map_file,
                   int32_t new_id, const std::string& maps_folder = {},
                   const TUploadJournal& journal = {});

// The SHA-256 of `content` in lower-case hex.
std::string ContentDigest(const std::string& content);
