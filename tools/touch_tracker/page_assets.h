// The touch page: an HTML document, its script and its style, built into the program so that
// the tool needs no files and the page no network beyond its own server.
#ifndef ZAMU_TOOLS_TOUCH_TRACKER_PAGE_ASSETS_H_
#define ZAMU_TOOLS_TOUCH_TRACKER_PAGE_ASSETS_H_

#include <string>
#include <string_view>

namespace zamu {
namespace touch {

// The document, its links to the script and style carrying `query` (the token, or empty).
std::string PageHtml(const std::string& query);
std::string_view PageScript();
std::string_view PageStyle();

}  // namespace touch
}  // namespace zamu

#endif  // ZAMU_TOOLS_TOUCH_TRACKER_PAGE_ASSETS_H_
