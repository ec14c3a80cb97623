// The real main window under the offscreen platform, with scripted dialogs and a temporary folder
// for the files a test loads and saves.
#pragma once

#include "ScriptedPrompts.h"
#include "app/PreviewRenderer.h"
#include "app/window/TemplateToolDlg.h"
#include "support/GifBuilder.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

class CTempFolder
{
public:
    CTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "jov-win-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~CTempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty()) {
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A GIF of whole-screen frames, frame i filled with index i + 1 of black, red, green, blue (index
// 0 is the background and never drawn).
inline gif::Bytes MakeTestGif(uint16_t width, uint16_t height, int frames = 1)
{
    gif::Bytes fills;
    for (int i = 0; i < frames; ++i)
        fills.push_back(static_cast<uint8_t>(1 + i % 3));
    return gif::FilledFramesGif(width, height, fills, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
}

// The pixel at (x, y) of the preview picture, as 0x00RRGGBB.
inline uint32_t PreviewPixel(const CTemplateToolDlg& window, int x, int y)
{
    const uint8_t* p = window.Picture()->Row(y) + x * 3;
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// Every pixel of the image area on screen equals the preview picture's top-left part.
inline void ExpectScreenShowsPreview(const CTemplateToolDlg& window, const QImage& screen)
{
    const QRect area = window.ImageArea();
    int mismatches = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QRgb shown = screen.pixel(area.left() + x, area.top() + y) & 0xFFFFFF;
            if (shown != PreviewPixel(window, x, y) && ++mismatches <= 3) {
                ADD_FAILURE() << "at " << x << "," << y << " shown " << std::hex << shown
                              << " rendered " << PreviewPixel(window, x, y);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<CTemplateToolDlg>(prompts);
        ASSERT_TRUE(window->Init());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // Every dialog a test caused had its answer scripted.
        EXPECT_EQ(prompts.unexpected, 0);
        window.reset();
    }

    template <typename T = QWidget> T* Ctl(int id) const
    {
        return qobject_cast<T*>(window->Control(id));
    }
    QLineEdit* Edit(int id) const { return Ctl<QLineEdit>(id); }
    QAbstractButton* Button(int id) const { return Ctl<QAbstractButton>(id); }
    void Click(int id) { QTest::mouseClick(Button(id), Qt::LeftButton); }

    // Replaces an edit's text the way a user does: select it all, then type each character (the
    // first replaces the selection, so the edit is never empty in between).
    void Type(int id, const char* text)
    {
        QLineEdit* edit = Edit(id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }

    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = folder / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    void LoadGif(const std::string& path)
    {
        prompts.openAnswers.push_back(path);
        Click(IDC_LOAD_GIF);
    }
    // The window as it is on screen.
    QImage Screen() const
    {
        return window->grab().toImage().convertToFormat(QImage::Format_RGB888);
    }

    CTempFolder folder;
    CScriptedPrompts prompts;
    std::unique_ptr<CTemplateToolDlg> window;
};
