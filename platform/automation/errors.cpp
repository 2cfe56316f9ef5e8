/*
 * Raises an error by filling new error info and placing it on the calling thread, and takes the
 * thread's error back as UTF-8 text.
 */
#include "support/errors.h"

#include "text.h"

namespace orvane::automation {

HRESULT RaiseError(const std::string& source, const std::string& description, const GUID& iid) {
    ICreateErrorInfo* create = nullptr;
    if (CreateErrorInfo(&create) != S_OK) return E_FAIL;
    const std::u16string s = Utf16(source), d = Utf16(description);
    create->SetSource(s.c_str());
    create->SetDescription(d.c_str());
    create->SetGUID(iid);
    IErrorInfo* info = nullptr;
    // QueryInterface and SetErrorInfo each add a reference. The Release below drops the query's
    // reference and leaves the slot's.
    if (create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)) == S_OK) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
    // E_FAIL is returned on every path, even when no error info could be created.
    return E_FAIL;
}

bool TakeError(std::string& description, std::string& source) {
    IErrorInfo* info = nullptr;
    // Taking the error clears the slot, so each error is read only once.
    if (GetErrorInfo(0, &info) != S_OK || !info) return false;
    BSTR d = nullptr, s = nullptr;
    info->GetDescription(&d);
    info->GetSource(&s);
    description = BstrText(d);
    source = BstrText(s);
    SysFreeString(d);
    SysFreeString(s);
    info->Release();
    return true;
}

}  // namespace orvane::automation
