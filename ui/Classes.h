// Objects and components: ownership, names, tags and component state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wendrel::ui {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

enum class TComponentStateFlag : std::uint8_t { csLoading = 1, csUpdating = 2, csDestroying = 4 };
using enum TComponentStateFlag;

// A component is owned by its owner, which frees it when it is freed itself,
// last created first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    std::string Name;
    std::int32_t Tag = 0;

    bool HasState(TComponentStateFlag f) const { return (state_ & static_cast<std::uint8_t>(f)) != 0; }
    void SetState(TComponentStateFlag f, bool on);

    // Called on each owned component once the owner's stored settings have
    // all been read.
    virtual void Loaded() { SetState(csLoading, false); }

    // Creates a component owned by this one.
    template <class T, class... Args>
    T* Make(Args&&... args) {
        auto p = std::make_unique<T>(this, std::forward<Args>(args)...);
        T* raw = p.get();
        // Components made while their owner reads its stored settings are
        // loading too, until the owner says it is done.
        if (HasState(csLoading)) raw->SetState(csLoading, true);
        owned_.push_back(std::move(p));
        return raw;
    }
    const std::vector<std::unique_ptr<TComponent>>& Components() const { return owned_; }

protected:
    // Frees the owned components, last created first.
    void DestroyComponents();

private:
    TComponent* owner_;
    std::uint8_t state_ = 0;
    std::vector<std::unique_ptr<TComponent>> owned_;
};

}  // namespace wendrel::ui
