#pragma once
// Connects the shell to the screens of the system: the set-up screens of both editions, the
// menu bars and the registry of everything the menus and screens open by name.
namespace velm::app {
class Shell;
void wire(Shell& shell);
}  // namespace velm::app
