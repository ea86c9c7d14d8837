/*
 * Builds the JSON array text by hand: comma-separated decimal ids in input order, and "[]" for an
 * empty list.
 */
#include "src/data/local/db/queries/id_list_json.h"

QString idListJson(const QVector<qint64>& ids) {
    QString json;
    json.reserve(2 + ids.size() * 8);
    json += QLatin1Char('[');
    for (int i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            json += QLatin1Char(',');
        }
        json += QString::number(ids[i]);
    }
    json += QLatin1Char(']');
    return json;
}
