#pragma once

#include "find_control.h"
#include "heater_commands.h"
#include "heater_requests.h"
#include "port_unit.h"
#include "tform1.h"
#include "virtual_heater.h"

#include <QTest>
#include <memory>

// A fresh world for a window test: a virtual heater on its own pseudo-terminal and a main
// window whose port is open on it, not linked yet.
struct HeaterWindowFixture
{
    std::unique_ptr<VirtualHeater> heater;
    std::unique_ptr<TForm1> form;

    bool start()
    {
        heater = std::make_unique<VirtualHeater>();
        form = std::make_unique<TForm1>();
        return heater->start() && form->portUnit().OpenDevice(heater->devicePath());
    }

    void reset()
    {
        form.reset();
        heater.reset();
    }

    // A control of the window by its designer name.
    template <typename T = QWidget> T *control(const QString &name) const
    {
        return findControl<T>(*form, name);
    }

    QList<int> commands() const { return heater->receivedCommands(); }

    QList<int> arguments() const { return requestArguments(*heater); }

    // Runs a link attempt against an answering heater and forgets what it sent.
    bool link()
    {
        form->Timer1Timer();
        heater->clearLog();
        return form->isConnected();
    }

    // Nothing outside the command set may ever go out, whatever the test did.
    static bool onlyKnownCommands(const QList<int> &codes)
    {
        for (int code : codes) {
            if (!isHeaterCommand(std::uint8_t(code))) {
                return false;
            }
        }
        return true;
    }
};
