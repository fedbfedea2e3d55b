#pragma once
#include <memory>
#include <stdexcept>
#include <string>

// A frame step called when no run of its animation is going on.
class RunMisuse : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The one run of an animation while the call that makes it lasts: begun with the run's
// state, ended by the scope that begin() returns, whatever way that call ends.
template <class Run> class ActiveRun {
public:
    class [[nodiscard]] Scope {
    public:
        explicit Scope(ActiveRun& slot) : slot_(slot) {}
        ~Scope() { slot_.run_.reset(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ActiveRun& slot_;
    };

    // Holds `run` until the scope goes; a run begun while another lasts is a misuse.
    Scope begin(std::unique_ptr<Run> run)
    {
        if (run_) throw RunMisuse("an animation run began while another was going on");
        run_ = std::move(run);
        return Scope(*this);
    }
    bool active() const { return run_ != nullptr; }
    // The running state; `step` names the caller in the misuse it throws outside a run.
    Run& get(const char* step) const
    {
        if (!run_) throw RunMisuse(std::string(step) + " outside an animation run");
        return *run_;
    }

private:
    std::unique_ptr<Run> run_;
};
