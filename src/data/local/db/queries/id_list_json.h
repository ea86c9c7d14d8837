#pragma once

#include <QString>
#include <QVector>

// Ids as one JSON array text ("[7,3]"), bound as a single parameter and read back in SQL
// through json_each: a list of any length stays one statement of constant text.
QString idListJson(const QVector<qint64>& ids);
