#pragma once

#include <QString>
#include <QVector>

// The three health-code vocabularies of the register, in the order they are offered. The
// database seeds its code tables from these lists; the person editor and the advanced search
// offer them.
struct HealthCodeName {
    QString code;
    QString nameAr;
};

const QVector<HealthCodeName>& chronicDiseaseCodes();
const QVector<HealthCodeName>& disabilityCodes();
const QVector<HealthCodeName>& warInjuryCodes();

// The Arabic name of a code of the given list, or the code itself when it is not in the list.
QString healthCodeName(const QVector<HealthCodeName>& vocabulary, const QString& code);
