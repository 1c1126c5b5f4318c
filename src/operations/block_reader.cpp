/*
 * Reads settings blocks with one command each, appending their 32 payload bytes and reporting
 * progress after every block.
 */
#include "operations/block_reader.h"

#include "link/boot_commands.h"

namespace vortaboot::operations {

std::vector<std::uint8_t> ReadSettingsBlocks(link::TQV_RS& link, JobFrame& frame, int lastBlock) {
  std::vector<std::uint8_t> data;
  // Blocks are numbered from 1; a lastBlock below 1 reads nothing and returns empty.
  for (int block = 1; block <= lastBlock; ++block) {
    const auto bytes = ReadSettingsBlock(link, static_cast<std::uint16_t>(block));
    data.insert(data.end(), bytes.begin(), bytes.end());
    frame.showProgress({WorkUnit::Block, block, lastBlock, data.size()});
  }
  return data;
}

std::vector<std::uint8_t> ReadSettingsBlock(link::TQV_RS& link, std::uint16_t block) {
  link.BeginCommand(link::BootAddress, link::ReadBlock);
  link.AddWord(block);
  link.Transact();
  std::vector<std::uint8_t> bytes(kSettingsBlockSize);
  // Each ReadByte throws LinkError if the reply holds fewer than 32 payload bytes.
  for (auto& byte : bytes) byte = link.ReadByte();
  return bytes;
}

}  // namespace vortaboot::operations
