#pragma once
// A point every file change of the patch road passes right before it acts
// (write, rename, remove, make folder, copy, unpack of one entry). Nothing
// watches it in a running game; the crash tests watch it to stop the process
// at each of those points in turn and prove that no stop loses the installed
// version.
#include <string_view>

namespace FileOpProbe {

using Observer = void (*)(std::string_view kind, std::string_view path);

// nullptr removes the observer.
void SetObserver(Observer observer);
void Reach(std::string_view kind, std::string_view path);

}  // namespace FileOpProbe
