#pragma once
// The screen cursor, which long work turns into the hourglass.

namespace skorvane {

class BusyCursor {
  public:
    virtual ~BusyCursor() = default;
    virtual void ShowBusy() = 0;
    virtual void Restore() = 0;
};

// Shows the hourglass from Show() on, and puts the cursor back when it goes away, also
// when the work fails. Without a cursor it does nothing.
class BusyScope {
  public:
    explicit BusyScope(BusyCursor* cursor) : cursor_(cursor) {}
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    ~BusyScope() {
        if (busy_) cursor_->Restore();
    }
    void Show() {
        if (cursor_ && !busy_) cursor_->ShowBusy();
        busy_ = cursor_ != nullptr;
    }

  private:
    BusyCursor* cursor_;
    bool busy_ = false;
};

}  // namespace skorvane
