#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "platform/sqlite/database.h"

class AppDatabase;

// The statements run while the database opens, and the cascade rules of its reports.
namespace schema {

inline constexpr int kVersion = 1;

QString personWithAgeView();
QString personWithHealthView();

// Fills the code tables with the codes the person editor offers (kept when they exist).
QStringList seedCodeStatements(QVector<QVector<vsql::SqlValue>>* args);

void create(vsql::Session& s, const AppDatabase& db);
void upgrade(vsql::Session& s, const AppDatabase& db, int from, int to);
void beforeOpen(vsql::Session& s);

const QVector<vsql::UpdateRule>& updateRules();

}  // namespace schema
