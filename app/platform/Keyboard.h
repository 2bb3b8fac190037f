#pragma once
// The keyboard state at this moment, independent of any event being handled.

namespace tallyra::app {

class TKeyboard {
public:
  virtual ~TKeyboard() = default;
  virtual bool IsCtrlDown() const = 0;
};

class TQtKeyboard : public TKeyboard {
public:
  bool IsCtrlDown() const override;
};

// The test double: the state is whatever the test sets.
class TManualKeyboard : public TKeyboard {
public:
  bool IsCtrlDown() const override { return CtrlDown; }
  bool CtrlDown = false;
};

} // namespace tallyra::app
