#include "platform/browser/layout/LayoutMarkup.h"

#include "platform/browser/document/Dom.h"

namespace platform::browser {

std::string LayoutMarkup(const Node* node, const std::function<std::string(const Node*)>& extra,
                         std::vector<std::pair<size_t, size_t>>* startTags) {
  SerializeOptions options;
  options.startTags = startTags;
  options.extra = extra;
  options.maxDepth = kMaxTreeDepth;
  options.currentValues = true;
  options.readSpans = true;
  options.maxAttributes = kMaxAttributes;
  options.maxItems = kMaxLaidOutItems;
  options.maxElements = kMaxLaidOutElements;
  options.maxAttributeBytes = kMaxLaidOutAttributeBytes;
  options.maxTextBytes = kMaxLaidOutTextBytes;
  return Serialize(node, true, options);
}

}  // namespace platform::browser
