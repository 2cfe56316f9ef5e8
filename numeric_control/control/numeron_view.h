#pragma once

#include <string>

namespace orvane::numeric {

// What the control asks of its window (the Qt widget implements it).
class NumeronView {
public:
    virtual ~NumeronView() = default;
    // The edit's text, at most 127 characters.
    virtual std::string EditText() const = 0;
    virtual void SetEditText(const std::string& text) = 0;
    virtual void FocusEditAndSelectAll() = 0;
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetPartsEnabled(bool enabled) = 0;
    // Shows each part by its flag (all hidden when `hidden`) and lays them out.
    virtual void Arrange(bool hidden, bool caption, bool edit, bool spin, int captionWidthDlu, int editWidthDlu) = 0;
    virtual void SetCaptionFont(const std::string& family, double points, bool bold, bool italic) = 0;
    virtual long Handle() const = 0;
};

}  // namespace orvane::numeric
