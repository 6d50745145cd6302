/*
 * Serialises a node for the layout within fixed limits. What reused markup already holds is taken
 * off the limits before Serialize runs, and added back to the usage reported afterwards, so that
 * the total covers both.
 */
#include "platform/browser/layout/LayoutMarkup.h"

#include "platform/browser/document/Dom.h"

namespace platform::browser {

std::string LayoutMarkup(const Node* node, const std::function<void(const Node*, std::string& out)>& extra,
                         std::vector<WrittenElement>* written, const SerializeReuse* reuse, const SerializeUsage& kept,
                         SerializeUsage* usage) {
  SerializeUsage spent;
  SerializeOptions options;
  options.written = written;
  options.extra = extra;
  options.maxDepth = kMaxTreeDepth;
  options.currentValues = true;
  options.readSpans = true;
  options.maxAttributes = kMaxAttributes;
  // Sizes are unsigned, so a plain subtraction would wrap to a huge limit once `used` passes it:
  // 30000 less 31000 gives 0 here.
  auto left = [](size_t limit, size_t used) { return limit - std::min(limit, used); };
  options.maxItems = left(kMaxLaidOutItems, kept.items);
  options.maxElements = left(kMaxLaidOutElements, kept.elements);
  options.maxAttributeBytes = left(kMaxLaidOutAttributeBytes, kept.attributeBytes);
  options.maxTextBytes = left(kMaxLaidOutTextBytes, kept.textBytes);
  options.reuse = reuse;
  options.usage = &spent;
  std::string html = Serialize(node, true, options);
  // `kept` is still read after *usage is overwritten, so they must be separate objects.
  if (usage) {
    *usage = spent;
    usage->items += kept.items;
    usage->elements += kept.elements;
    usage->attributeBytes += kept.attributeBytes;
    usage->textBytes += kept.textBytes;
    usage->cut = spent.cut || kept.cut;
    usage->rowsRead = spent.rowsRead || kept.rowsRead;
  }
  return html;
}

}  // namespace platform::browser
