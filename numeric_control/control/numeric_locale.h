#pragma once

#include <clocale>
#include <locale.h>

namespace orvane::numeric {

// The user's numeric conventions (decimal separator) for the calling thread, for
// the length of a scope. Only this thread and only this scope see them: setup
// files and instrument commands elsewhere in the process keep the "C" format.
class UserNumericLocale {
public:
    UserNumericLocale() {
        static const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
        if (user) previous_ = uselocale(user);
    }
    ~UserNumericLocale() {
        if (previous_) uselocale(previous_);
    }
    UserNumericLocale(const UserNumericLocale&) = delete;
    UserNumericLocale& operator=(const UserNumericLocale&) = delete;

private:
    locale_t previous_ = nullptr;
};

}  // namespace orvane::numeric
