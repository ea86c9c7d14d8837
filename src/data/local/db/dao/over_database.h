#pragma once

#include <memory>

class AppDatabase;

// An object built over the database (holding `AppDatabase&`) that keeps the database alive for
// as long as anyone holds the object.
template <class T>
std::shared_ptr<T> makeOverDatabase(const std::shared_ptr<AppDatabase>& db) {
    return std::shared_ptr<T>(new T(*db), [db](T* object) { delete object; });
}
