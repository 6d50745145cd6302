#include "platform/browser/layout/LayoutMarkup.h"

#include "platform/browser/document/Dom.h"

namespace platform::browser {

std::string LayoutMarkup(const Node* node, const std::function<void(const Node*, std::string& out)>& extra,
                         std::vector<WrittenElement>* written) {
  SerializeOptions options;
  options.written = written;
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
