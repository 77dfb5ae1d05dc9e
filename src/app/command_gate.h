#pragma once
// One command of the windows at a time.
//
// Long commands let pending window messages run (repaint, the gauge, clicks),
// so without a gate a second command, or a table read started from the tree,
// could begin while the first is still filling the catalog or the grid.
// CommandGate is the flag "a command is running"; BusyGuard takes it for the
// duration of one command handler. A guard that finds the gate taken is not
// acquired, and the handler it protects must return at once: the click or
// selection that started it is ignored. Commands that chain (the export runs
// the table read, the dropped-table recovery runs the open and the scan) call
// each other's handlers directly, inside the one guard of the first command.

namespace kelvaro {

class CommandGate {
 public:
  bool Running() const { return running_; }

 private:
  friend class BusyGuard;
  bool running_ = false;
};

class BusyGuard {
 public:
  explicit BusyGuard(CommandGate& gate) : gate_(gate), acquired_(!gate.running_) {
    if (acquired_) gate_.running_ = true;
  }
  ~BusyGuard() {
    if (acquired_) gate_.running_ = false;
  }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

  // False when another command held the gate: the caller must not run.
  explicit operator bool() const { return acquired_; }

 private:
  CommandGate& gate_;
  bool acquired_;
};

}  // namespace kelvaro
