#pragma once

#include <QString>

// The owner's sign-in secret of the local service, in a file only the owner
// can read or write.
namespace OwnerSecret {

// The secret in path, or one made and written there when path does not
// exist; empty when neither works.
QString readOrMake(const QString &path);
// Replaces the secret in path; false when it could not be written.
bool write(const QString &path, const QString &secret);

} // namespace OwnerSecret
