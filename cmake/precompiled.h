// The third-party headers that nearly every translation unit parses: the
// standard library, Boost's cpp_int, nlohmann's JSON, Qt Core and QCoro's
// tasks. Compiled once per build tree (the target nuv_pch) and force-included
// into every target that uses QCoro (nuv_share_precompiled_header in
// cmake/NuvTargets.cmake). Nothing here changes what a file must include
// itself; it only makes the parse cheaper. Only third-party headers belong
// here: a project header would make every file depend on it.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>
#include <nlohmann/json.hpp>

#include <QtCore/QByteArray>
#include <QtCore/QDebug>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <QCoro/QCoroTask>
