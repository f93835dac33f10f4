#pragma once

// Adds the certificate authorities of ServiceConfig::caCertificatesFile() to the
// process's default TLS configuration (those not there yet), so that every
// HTTPS request of the program trusts them. NetworkManager calls it before it
// takes the default configuration.
void installServiceCaCertificates();
