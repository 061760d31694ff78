#pragma once
// A drop as the console's tree makes it, shared by the graphical console
// and the scenario player so that a recorded drop plays back alike: the
// object asks its own question, and a drop that fails for any reason but
// the person's No is told in a message box with OK.

#include <string>

class KelResult;
class KelObject;

// What a person is told of a failed result: its text without trailing
// line breaks and spaces, or a plain sentence when it has none.
std::string ShownFailureText(const KelResult& result);

// Drops the object on the desktop installed; true when it was dropped.
bool DropAsTheTreeDoes(KelObject& object);
