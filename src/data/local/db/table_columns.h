#pragma once

#include <QVector>

#include "platform/sqlite/table_info.h"

// Column lists of the eleven tables, in declaration order. Records, companions and table
// objects share them.
const QVector<vsql::ColumnInfo>& familyColumns();
const QVector<vsql::ColumnInfo>& personColumns();
const QVector<vsql::ColumnInfo>& aidTypeColumns();
const QVector<vsql::ColumnInfo>& aidDistributionColumns();
const QVector<vsql::ColumnInfo>& aidTargetColumns();
const QVector<vsql::ColumnInfo>& diseaseTypeColumns();
const QVector<vsql::ColumnInfo>& disabilityTypeColumns();
const QVector<vsql::ColumnInfo>& warInjuryTypeColumns();
const QVector<vsql::ColumnInfo>& personDiseaseColumns();
const QVector<vsql::ColumnInfo>& personDisabilityColumns();
const QVector<vsql::ColumnInfo>& personWarInjuryColumns();
