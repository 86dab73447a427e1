#pragma once

#include <QString>

// The client's own region tables ("sheng", "shi", "qu"), which the core library carries: names by id and
// ids by name, as the development back end keeps its accounts' regions by name.
namespace RegionNames {

QString name(const QString &table, const QString &id);
// The id of the first region of that name whose parent id is parentId (any parent when empty).
QString id(const QString &table, const QString &name, const QString &parentId = {});

} // namespace RegionNames
