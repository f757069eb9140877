#include "core/EulaText.h"

// clang-format off
const juce::String eulaText =
    "PLEASE READ THIS LICENSE AGREEMENT CAREFULLY BEFORE INSTALLING THE SOFTWARE. BY INSTALLING, COPYING OR OTHERWISE USING VELMORA SOFTWARE YOU CONSENT TO BE BOUND BY THE TERMS OF THIS AGREEMENT. IF YOU DO NOT AGREE TO ALL OF ITS TERMS, DO NOT INSTALL THE SOFTWARE: DELETE ALL COPIES IN YOUR POSSESSION AND CONTACT VELMORA FOR A FULL REFUND OF THE PRICE YOU PAID.\n"
    "\n"
    "Single-user license. In consideration of the license fee, Velmora and its suppliers grant you, the customer, a non-exclusive and non-transferable license to use the Velmora software and its documentation (together, the \"Software\") in object-code form only, on computers that you own or lease, for your sole use.\n"
    "RESTRICTIONS. EXCEPT AS THIS AGREEMENT OR VELMORA IN WRITING EXPRESSLY PERMITS, YOU MAY NOT COPY THE SOFTWARE OR ITS DOCUMENTATION IN WHOLE OR IN PART; MODIFY THE SOFTWARE; REVERSE COMPILE, REVERSE ASSEMBLE OR OTHERWISE REVERSE ENGINEER ANY PART OF IT; OR RENT, LEASE, DISTRIBUTE, SELL OR CREATE DERIVATIVE WORKS OF THE SOFTWARE.\n"
    "\n"
    "Trade secrets and title. You agree that the design and structure of the Velmora programs are trade secrets and proprietary material of Velmora, and you keep them confidential and protect them from disclosure to anyone else. Title to the Software and its documentation, and all rights in them, remain with Velmora and its suppliers at all times.\n"
    "\n"
    "LIMITED WARRANTY. Velmora warrants for a period of ninety (90) days from the date of shipment that the media on which the Software is delivered are free from defects in materials and workmanship, and that the Software performs substantially in conformance with the specifications that Velmora publishes for it. Your only remedy under this warranty is, at Velmora's choice, the replacement of defective media, the correction of the Software, or the refund of the license fee you paid, provided you report the defect to Velmora within the warranty period.\n"
    "\n"
    "DISCLAIMER OF WARRANTIES. EXCEPT FOR THE LIMITED WARRANTY ABOVE, THE SOFTWARE IS PROVIDED \"AS IS\", AND VELMORA AND ITS SUPPLIERS DISCLAIM ALL OTHER WARRANTIES, EXPRESS OR IMPLIED, INCLUDING WITHOUT LIMITATION THE IMPLIED WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NON-INFRINGEMENT. NO ADVICE OR INFORMATION GIVEN BY VELMORA OR ITS DEALERS CREATES ANY OTHER WARRANTY.\n"
    "\n"
    "LIMITATION OF LIABILITY. IN NO EVENT ARE VELMORA OR ITS SUPPLIERS LIABLE FOR LOST PROFITS, LOST DATA, THE COST OF SUBSTITUTE PRODUCTS, OR ANY INDIRECT, SPECIAL, INCIDENTAL OR CONSEQUENTIAL DAMAGES ARISING OUT OF THE USE OF OR THE INABILITY TO USE THE SOFTWARE, HOWEVER CAUSED, EVEN IF VELMORA HAS BEEN ADVISED OF THE POSSIBILITY OF SUCH DAMAGES. VELMORA'S TOTAL LIABILITY UNDER THIS AGREEMENT NEVER EXCEEDS THE LICENSE FEE YOU PAID FOR THE SOFTWARE.\n"
    "\n"
    "The limited warranty above does not apply to beta, test, demonstration or temporary versions of Velmora software, nor to any Velmora software for which no license fee is paid; all such software is provided \"as is\" and without warranty of any kind.\n"
    "Term and termination. This license remains in effect until it is terminated. You may terminate it at any time by destroying all copies of the Software. It ends at once, without notice from Velmora, if you fail to comply with any of its terms; on termination you destroy all copies of the Software in your possession.\n"
    "\n"
    "Export control. You may not export or re-export the Software, or any Velmora product that contains it, except as the laws of the United States and the laws of the country in which you obtained it allow, and you confirm that you are not located in a country to which such export is prohibited.\n"
    "Governing law. This agreement is governed by the laws of the state in the United States in which Velmora has its principal place of business, without regard to its conflict-of-law rules. If any provision of it is held unenforceable, the remaining provisions stay in full force. This license is the entire agreement between you and Velmora concerning the Software and supersedes any other communication or advertising about it. ";
// clang-format on
