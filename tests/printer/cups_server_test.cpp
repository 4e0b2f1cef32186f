// A CUPS queue on a server of its own (cups://HOST[:PORT]/QUEUE), and when a server is named.
#include <gtest/gtest.h>

#include <string>

#include "printer/cups_printer.h"

namespace {

TEST(CupsServer, DestinationsNamingAServer) {
    struct Case {
        const char* spec;
        bool ok;
        const char* host;
        int port;
        const char* queue;
    };
    const Case cases[] = {
        {"office", true, "", 0, "office"},
        {"//print.example.org/office", true, "print.example.org", 0, "office"},
        {"//10.0.0.5:8631/office?format=raw", true, "10.0.0.5", 8631, "office"},
        {"//[fe80::1]:631/lab", true, "fe80::1", 631, "lab"},
        {"//host/", true, "host", 0, ""},  // the server's default queue
        {"//:631/office", false, "", 0, ""},
        {"//host:99999/office", false, "", 0, ""},
        {"//host:x/office", false, "", 0, ""},
    };
    // The form //HOST[:PORT]/QUEUE names a server. IPv6 brackets are removed from the host, a
    // missing port reads 0 and an empty queue means the server's default. An empty host, an
    // out-of-range port such as 99999 or a port that is not a number fails with an error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        CupsDestination destination;
        std::string error;
        ASSERT_EQ(ParseCupsDestination(c.spec, destination, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(destination.host, c.host);
        EXPECT_EQ(destination.port, c.port);
        EXPECT_EQ(destination.queue, c.queue);
    }
}

TEST(CupsServer, OnlyAServerElsewhereIsNamed) {
    // A socket path, or localhost on the port given last, gets no name. Any other port is added to
    // the host, and another host on that port is named bare.
    EXPECT_EQ(RemoteServerName("/run/cups/cups.sock", 631, 631), "");
    EXPECT_EQ(RemoteServerName("localhost", 631, 631), "");
    EXPECT_EQ(RemoteServerName("localhost", 8631, 631), "localhost:8631");
    EXPECT_EQ(RemoteServerName("127.0.0.1", 8631, 631), "127.0.0.1:8631");
    EXPECT_EQ(RemoteServerName("printhost", 631, 631), "printhost");
}

}  // namespace
