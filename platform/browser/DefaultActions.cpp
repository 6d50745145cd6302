#include "platform/browser/DefaultActions.h"

#include <vector>

#include "platform/browser/BrowserEngine.h"
#include "platform/browser/Text.h"
#include "platform/browser/net/Fetch.h"

namespace platform::browser {

namespace {

Node* Ancestor(Node* node, const char* tag) {
  for (Node* n = node; n; n = n->parent) {
    if (n->IsElement() && n->tag == tag) return n;
  }
  return nullptr;
}

// The frame a link or form goes to: its own target, else its document's base target.
std::string TargetOf(const Dom& dom, const Node* element) {
  if (const std::string* target = element->Attribute("target")) return *target;
  const Node* base = dom.FindElement([](const Node* n) { return n->tag == "base" && n->Attribute("target"); });
  return base ? *base->Attribute("target") : std::string();
}

bool InDocument(const Node* node) {
  while (node->parent) node = node->parent;
  return node->kind == Node::Kind::Document;
}

// name=value pairs of a form's controls, in document order.
std::string FormQuery(Dom& dom, Node* form) {
  std::string query;
  auto add = [&](const std::string& name, const std::string& value) {
    if (!query.empty()) query += "&";
    query += FormEncode(name) + "=" + FormEncode(value);
  };
  for (Node* n : dom.Elements(form)) {
    const std::string* name = n->Attribute("name");
    if (!name || name->empty() || n->Attribute("disabled")) continue;
    if (n->tag == "input") {
      std::string type = n->Attribute("type") ? Lower(*n->Attribute("type")) : "text";
      if (type == "submit" || type == "button" || type == "reset" || type == "image" || type == "file") continue;
      if ((type == "checkbox" || type == "radio") && !n->Checked()) continue;
      const bool toggle = type == "checkbox" || type == "radio";
      add(*name, toggle && !n->Attribute("value") ? "on" : n->CurrentValue());
    } else if (n->tag == "textarea") {
      add(*name, n->CurrentValue());
    } else if (n->tag == "select") {
      Node* chosen = nullptr;
      for (Node* option : dom.Elements(n)) {
        if (option->tag != "option") continue;
        if (!chosen || option->Checked()) chosen = option;
        if (option->Checked()) break;
      }
      if (chosen) add(*name, chosen->Attribute("value") ? *chosen->Attribute("value") : TextContent(chosen));
    }
  }
  return query;
}


}  // namespace

void DefaultActions::Click(Node* node) {
  ScriptHost& script = page_.script();
  ScriptHost::OneBudget budget(script);
  // Handlers from the element outwards; one that prevents the default stops it.
  // A checkbox or radio button changes before the handlers run (they see
  // its new state); one that prevents the default puts it back, else the
  // change is an event of its own.
  const std::string* typeAttr = node->tag == "input" ? node->Attribute("type") : nullptr;
  const std::string type = typeAttr ? Lower(*typeAttr) : "";
  const bool toggles = type == "checkbox" || type == "radio";
  const bool wasChecked = node->Checked();
  // The radio buttons of its name that were checked: checking it unchecks
  // its group's, which a prevented click checks again.
  std::vector<Node*> checkedRadios;
  const std::string* name = node->Attribute("name");
  if (type == "radio" && !wasChecked && name) {
    for (Node* n : page_.dom().Elements()) {
      const std::string* other = n->tag == "input" ? n->Attribute("type") : nullptr;
      if (n != node && other && Lower(*other) == "radio" && n->Checked() && n->Attribute("name") &&
          *n->Attribute("name") == *name) {
        checkedRadios.push_back(n);
      }
    }
  }
  if (toggles) script.RunHandler(node, type == "radio" ? "this.checked = true" : "this.checked = !this.checked", nullptr);
  bool cancel = false;
  script.DispatchEvent(node, "click", true, &cancel);
  if (toggles && cancel) {
    script.RunHandler(node, wasChecked ? "this.checked = true" : "this.checked = false", nullptr);
    for (Node* n : checkedRadios) {
      if (!n->Checked()) script.RunHandler(n, "this.checked = true", nullptr);
    }
  } else if (toggles && wasChecked != node->Checked()) {
    script.DispatchEvent(node, "change", true, nullptr);
  }
  if (cancel) return;
  if (Node* anchor = Ancestor(node, "a")) {
    const std::string* href = anchor->Attribute("href");
    if (!href) return;
    if (Lower(href->substr(0, 11)) == "javascript:") {
      script.Run(href->substr(11), nullptr);
    } else {
      page_.NavigateTarget(page_.Resolve(*href), TargetOf(page_.dom(), anchor));
    }
    return;
  }
  bool submitter = false;
  if (node->tag == "input") {
    const std::string* type = node->Attribute("type");
    submitter = type && (Lower(*type) == "submit" || Lower(*type) == "image");
  } else if (node->tag == "button") {
    const std::string* type = node->Attribute("type");
    submitter = !type || Lower(*type) == "submit";
  }
  if (submitter) {
    if (Node* form = Ancestor(node, "form")) SubmitFromButton(form);
  }
}

void DefaultActions::Submit(Node* form) {
  if (InDocument(form)) Navigate(form);
}

void DefaultActions::SubmitFromButton(Node* form) {
  if (!InDocument(form)) return;
  ScriptHost& script = page_.script();
  ScriptHost::OneBudget budget(script);
  bool cancel = false;
  script.DispatchEvent(form, "submit", true, &cancel);
  // A handler may have taken the form out of the document.
  if (!cancel && InDocument(form)) Navigate(form);
}

void DefaultActions::Navigate(Node* form) {
  const std::string* actionAttr = form->Attribute("action");
  // An empty action is the page itself, whatever its base.
  std::string action = actionAttr && !actionAttr->empty() ? page_.Resolve(*actionAttr) : ResolveUrl(page_.url(), "");
  action = action.substr(0, action.find_first_of("?#"));
  // Forms of any method go out as GET: the engine sends no request bodies.
  page_.NavigateTarget(action + "?" + FormQuery(page_.dom(), form), TargetOf(page_.dom(), form));
}

}  // namespace platform::browser
