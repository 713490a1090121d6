#pragma once

namespace platform {

// Makes every form tell a screen reader what its frame does: Qt calls a
// window resizable whenever its minimum and maximum size differ, and the
// fixed frame keeps them apart so that the window can still be maximised.
// The form's accessible interface says it is not resizable and otherwise
// reports what Qt's does. Install it before the first form is created.
void installFormAccessibility();

} // namespace platform
