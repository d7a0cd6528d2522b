#pragma once
// Errors are values: an Error is either empty (success) or carries a message.

#include <QString>
#include <optional>
#include <utility>

class Error {
public:
  Error() = default;
  explicit Error(QString message) : m_message(std::move(message)) {}

  bool isError() const { return !m_message.isNull(); }
  explicit operator bool() const { return isError(); }
  const QString& message() const { return m_message; }

private:
  QString m_message;
};

// A value or an error.
template <class T>
class Result {
public:
  Result(T value) : m_value(std::move(value)) {}
  Result(Error error) : m_error(std::move(error)) {}

  bool ok() const { return m_value.has_value(); }
  const T& value() const& { return *m_value; }
  T&& value() && { return std::move(*m_value); }
  const Error& error() const { return m_error; }

private:
  std::optional<T> m_value;
  Error m_error;
};
