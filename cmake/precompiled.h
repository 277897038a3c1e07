// The headers that nearly every translation unit of a target parses, compiled
// once per target (see nuv_precompile in NuvTargets.cmake). Only what the
// target can see is included: a library without Qt on its include path gets
// the standard library, Boost and nlohmann alone. Nothing here changes what a
// file must include itself; it only makes the parse cheaper.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>
#include <nlohmann/json.hpp>

#if __has_include(<QtCore/QObject>)
#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#endif

#if __has_include(<QCoro/QCoroTask>)
#include <QCoro/QCoroTask>
#endif

#if __has_include(<QtQml/qqmlregistration.h>)
#include <QtQml/qqmlregistration.h>
#endif

#if __has_include(<QtQuick/QQuickWindow>)
#include <QtQuick/QQuickWindow>
#endif

#if defined(NUV_PCH_GTEST)
#include <gtest/gtest.h>
#endif
