// What the kinds that write to a file descriptor share (a file, a device, a command's pipe): the
// open and its failure text, gathered writes, the lock, and the status byte asked at most every
// 20 ms of a device or the simulated panel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "printer/gathering.h"
#include "printer/printer_port.h"

class DescriptorPort : public PrinterPort {
  public:
    // `panel`: the simulated printer panel's file name, or empty.
    DescriptorPort(std::string name, std::string panel)
        : name_(std::move(name)), panel_(std::move(panel)) {}

    // Opens the descriptor; a failure leaves the port closed with its reason kept.
    void Open() override;
    uint8_t Status() override;
    bool Write(const char* data, std::size_t n) override;
    bool WriteLine(std::string_view line) override;
    bool Flush() override;
    const char* DeviceName() const override { return name_.c_str(); }
    bool FileIdentity(uint64_t& device, uint64_t& inode) const override;
    bool TryLock() override;
    void Unlock() override;
    std::string OpenFailure() const override;
    void RetryOpen() override {
        if (fd_ < 0) Open();
    }
    // Flushes and closes; a kind may add what its end needs.
    bool Close() override;
    void FlushFromSignal() override { gathering_.FlushFromSignal(fd_); }

  protected:
    // Opens fd_ (or leaves it -1 with errno, or openErrno_, saying why).
    virtual void OpenDescriptor() = 0;
    // Whether the status byte can change without the panel (a device); otherwise a port that
    // is open always reads ready, with nothing to ask and nothing to flush.
    virtual bool LiveStatus() const { return false; }
    // The device's own status byte; asked at most every 20 ms.
    virtual uint8_t QueryDeviceStatus();
    // Writes go straight out (a device, so that its status stays meaningful) or are gathered.
    virtual bool WritesThrough() const { return false; }
    // The name as the failure text shows it.
    virtual std::string ShownName() const { return name_; }
    // Whether a failed close loses output (a file on a full disk); a device or a pipe has had
    // every byte by then.
    virtual bool CloseFailureMatters() const { return false; }
    // Whether Open would succeed, asked without creating the file or starting the command.
    virtual bool CouldOpen() const;

    std::string name_;
    int fd_ = -1;
    int openErrno_ = 0;
    OutputGathering gathering_;

  private:
    uint8_t QueryStatus();

    std::string panel_;
    uint8_t status_ = 0;
    bool statusValid_ = false;
    long long statusAtMs_ = 0;
    bool locked_ = false;
    bool openTried_ = false;
};
