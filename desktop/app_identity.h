#pragma once

namespace qarnix {

// The program's names: the settings key, the window title and the document type.
inline constexpr const char* kCompany = "Orvane";
inline constexpr const char* kApplication = "Qarnix";
inline constexpr const char* kAppTitle = "Orvane Wavedeck for Corvella";

}  // namespace qarnix
