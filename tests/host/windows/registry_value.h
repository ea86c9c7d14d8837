/*
 * Saves a DWORD value under HKEY_CURRENT_USER at construction and puts it back at destruction, or
 * deletes it if it was absent, so a test can change the value through Set and Remove without
 * leaving a trace.
 */
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// A DWORD value under HKEY_CURRENT_USER, restored to what it was when the object goes.
class ScopedRegistryValue {
  public:
    // saved_ is declared after key_ and name_, so both strings are set before Read runs here.
    // Reordering the fields would make Read run on unset strings.
    ScopedRegistryValue(std::wstring key, std::wstring name)
        : key_(std::move(key)), name_(std::move(name)), saved_(Read()) {}
    // A value that could not be read as a DWORD at construction is deleted here rather than left
    // as found, even if it existed with another type.
    ~ScopedRegistryValue() {
        if (saved_) {
            Set(*saved_);
        } else {
            Remove();
        }
    }
    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

    std::optional<DWORD> Read() const {
        DWORD value = 0;
        DWORD size = sizeof(value);
        // RRF_RT_REG_DWORD makes a missing value and a value of any other type both come back as
        // nullopt.
        if (RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str(), RRF_RT_REG_DWORD, nullptr,
                         &value, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return value;
    }
    bool Set(DWORD value) const {
        HKEY key = nullptr;
        // Creates the key if it does not exist, so Set also works when the key is absent. The
        // handle is closed whether or not the write succeeds.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS) {
            return false;
        }
        const bool done =
            RegSetValueExW(key, name_.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                           sizeof(value)) == ERROR_SUCCESS;
        RegCloseKey(key);
        return done;
    }
    void Remove() const {
        HKEY key = nullptr;
        // Only the value is deleted and the key stays. A missing key is ignored without error.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_SET_VALUE, &key) ==
            ERROR_SUCCESS) {
            RegDeleteValueW(key, name_.c_str());
            RegCloseKey(key);
        }
    }

  private:
    std::wstring key_;
    std::wstring name_;
    std::optional<DWORD> saved_;
};
