#pragma once
// Internal to the browser engine: what a page does of itself when it is
// used, a part of Page. A click runs the handlers from the element outwards,
// then, unless one of them prevented it, toggles a check box or radio
// button, follows a link or submits the form of a submit button; a form's
// submission goes out as a GET navigation of the frame it targets.

namespace platform::browser {

struct Node;
class Page;

class DefaultActions {
 public:
  explicit DefaultActions(Page& page) : page_(page) {}

  // A click on `node` (the host's or a script's click()).
  void Click(Node* node);
  // A script's submit() of `form`: the navigation to its action, without
  // its submit handlers. A form out of the document goes nowhere.
  void Submit(Node* form);

 private:
  // A submit button's: the form's submit handlers, then, unless one
  // prevented it, the navigation.
  void SubmitFromButton(Node* form);
  void Navigate(Node* form);

  Page& page_;
};

}  // namespace platform::browser
