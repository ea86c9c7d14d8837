#pragma once

#include <QScrollArea>
#include <QString>
#include <QStringList>

namespace testsupport {

// An Arabic name of whole words, `length` characters long, far wider than any row.
inline QString longArabicName(int length = 300) {
    const QStringList words = {QStringLiteral("عبد الرحمن"), QStringLiteral("محمد"),
                               QStringLiteral("إبراهيم"), QStringLiteral("أبو سالم"),
                               QStringLiteral("الخطيب")};
    QString name;
    for (int i = 0; name.size() < length; ++i) {
        name += (name.isEmpty() ? QString() : QStringLiteral(" ")) + words.at(i % words.size());
    }
    name.truncate(length);
    return name;
}

// How far a scroll area's content runs past its viewport's width (0 when it fits).
inline int overflowOf(const QScrollArea* scroll) {
    return std::max(0, scroll->widget()->width() - scroll->viewport()->width());
}

}  // namespace testsupport
