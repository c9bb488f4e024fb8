#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace console {

// A radio button as its group sees it.
class RadioGroupMember {
public:
    virtual ~RadioGroupMember() = default;
    virtual bool isOn() const = 0;
    virtual void turnOff() = 0;
};

// The process-wide table from group key to the group's selected radio
// button. It holds the buttons weakly: a button that goes away leaves its
// group without notice.
//
// Threads: main thread only, like the buttons.
class RadioGroupRegistry {
public:
    static RadioGroupRegistry& shared();

    // The group of a button: its own key when not empty, else one made of
    // its target's identity and its action, so that buttons sharing both
    // form a group.
    static std::string groupKeyFor(const std::string& groupKey, const void* target, std::string_view action);

    // Records an "on" member as its group's selection and turns the
    // previous one off; nothing for a member that is off.
    void changeGroupState(const std::shared_ptr<RadioGroupMember>& member, const std::string& key);

private:
    std::map<std::string, std::weak_ptr<RadioGroupMember>, std::less<>> selected_;
};

}  // namespace console
