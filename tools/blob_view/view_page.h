// The page: one HTML document with its style and script inline, built into the program so that
// the view needs no files, no build step and no network beyond its own server.
#ifndef ZAMU_TOOLS_BLOB_VIEW_VIEW_PAGE_H_
#define ZAMU_TOOLS_BLOB_VIEW_VIEW_PAGE_H_

#include <string_view>

namespace zamu {
namespace blob_view {

std::string_view ViewPage();

}  // namespace blob_view
}  // namespace zamu

#endif  // ZAMU_TOOLS_BLOB_VIEW_VIEW_PAGE_H_
